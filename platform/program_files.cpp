#include "platform/program_files.h"

#include <filesystem>
#include <system_error>

#include "platform/settings.h"

std::string ProgramFilePath(std::string_view fileName) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (exe.parent_path() / fileName).string();
}

std::string ArtistTablePath() {
    if (std::string setting = pc::Env("ANSIVIEW_ARTISTS"); !setting.empty()) return setting;
    return ProgramFilePath("artists.txt");
}
