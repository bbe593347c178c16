/*
 * Builds paths from the folder of the running executable, without checking that the result exists.
 * Shipped files are looked for there first and otherwise placed by the install layout; the artist
 * table takes that same way unless a setting names it.
 */
#include "platform/program_files.h"

#include <filesystem>
#include <system_error>

#include "platform/settings.h"

// ANSIVIEW_DATA_FROM_BIN and ANSIVIEW_MODULE_FROM_BIN come from the build's
// install layout, as paths relative to the binary's folder.

std::string ProgramFilePath(std::string_view fileName) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (exe.parent_path() / fileName).string();
}

std::string ShippedFilePath(std::string_view fileName, ShippedFile kind) {
    std::string beside = ProgramFilePath(fileName);
    std::error_code error;
    if (beside.empty() || std::filesystem::exists(beside, error)) return beside;
    const std::filesystem::path folder = std::filesystem::path(beside).parent_path() /
        (kind == ShippedFile::Data ? ANSIVIEW_DATA_FROM_BIN : ANSIVIEW_MODULE_FROM_BIN);
    // Folds ".." by text alone, without the disk: /usr/bin/../share becomes /usr/share.
    return (folder.lexically_normal() / fileName).string();
}

std::string ArtistTablePath() {
    if (std::string setting = pc::Env("ANSIVIEW_ARTISTS"); !setting.empty()) return setting;
    return ShippedFilePath("artists.txt", ShippedFile::Data);
}
