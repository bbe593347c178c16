/*
 * Builds host paths for files beside the executable, and lets an environment variable replace the
 * artist table's path.
 */
#include "platform/program_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string ProgramFilePath(std::string_view fileName) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (exe.parent_path() / fileName).string();
}

std::string ArtistTablePath() {
    // A variable set but empty counts as unset.
    if (const char* setting = std::getenv("ANSIVIEW_ARTISTS");
        setting != nullptr && *setting != '\0')
        return setting;
    return ProgramFilePath("artists.txt");
}
