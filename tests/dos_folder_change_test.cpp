#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos_names.h"
#include "tests/harness/session.h"

namespace {

// A folder is read once and its listing kept until it changes: whatever
// changes it, at once after the last look, shows at the next look.
TEST(DosFolderChange, EntriesAddedRenamedAndRemovedShowAtTheNextLook) {
    harness::Session s;
    s.WriteFile("first.ans", "1");
    // Long unchanged, so its listing is kept; each change below moves its time.
    harness::SetLocalFileTime(s.Dir(), 2020, 1, 1);
    static std::filesystem::path dir;
    dir = s.Dir();
    static std::string log;
    log.clear();
    s.Run(1000, [] {
        const auto look = [](const char* name) {
            std::string host;
            log += std::to_string(pc::ResolveFile(name, host)) + " ";
        };
        look("FIRST.ANS");
        look("SECOND.ANS");
        std::filesystem::copy_file(dir / "first.ans", dir / "second.ans");
        look("SECOND.ANS");
        std::filesystem::rename(dir / "second.ans", dir / "third.ans");
        look("SECOND.ANS");
        look("THIRD.ANS");
        std::filesystem::remove(dir / "first.ans");
        look("FIRST.ANS");
        std::filesystem::copy_file(dir / "third.ans", dir / "a long name.ans");
        look("ALONGN~1.ANS");
        log += pc::HostCurrentDir() == dir.string() ? "here" : "elsewhere";
    });
    EXPECT_EQ(log, "0 2 0 2 0 2 0 here");
}

}  // namespace
