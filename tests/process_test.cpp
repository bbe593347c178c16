/*
 * Checks how RunProgram starts real child processes and which DOS error it leaves behind. Programs
 * are small scripts or byte stubs written into the session's folder, started from inside a run,
 * and judged afterwards by the files they leave there. The cases follow the routes a name can
 * take: native program, command interpreter, or DOS executable handed to an emulator. The last two
 * tests cover what surrounds a child: signal handling and the handing over of the console.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/boot.h"
#include "platform/dosdir.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;
using harness::Session;

// A stand-in for the DOS emulator: records its arguments, environment and
// where its standard input and output lead.
constexpr const char* kFakeEmulator =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$0.args\"\n"
    "printf '%s\\n%s\\n' \"$HOME\" \"$(ls -A \"$HOME\")\" > \"$0.env\"\n"
    "readlink /proc/self/fd/0 /proc/self/fd/2 > \"$0.fds\"\n"
    "echo 'a log line' \n";

TEST(RunProgram, DosErrorsForWhatCannotStart) {
    Session s;
    fs::create_directories(s.Dir() / "sub");
    // The exit code 3 must not show up in LastDosError, which reports only whether the program
    // started.
    s.WriteProgram("ok.sh", "#!/bin/sh\nexit 3\n");
    // Mode 0644 has no execute permission, which is what yields error 5, access denied.
    s.WriteProgram("plain.txt", "not a program", 0644);
    s.WriteProgram("garbage", std::string("\x01\x02\x03\x04", 4));
    s.WriteProgram("game.exe", "MZ\x90\x00");
    s.WriteProgram("tool.com", "\xb4\x4c\xcd\x21");
    // Points at a file that does not exist, so that c:\command.com fails with 2.
    s.Options().shell = (s.Dir() / "no-shell").string();
    // Error 2 means the file is missing, 3 that its folder or drive is, and 11 a bad format. The
    // bare name true gives 2 although /bin/true runs: PATH is not searched.
    const std::pair<const char*, int> cases[] = {
        {"OK.SH", 0},        {"ok.sh", 0},     {"/bin/true", 0},
        {"/bin/false", 0},   {"true", 2},      {"NONE.EXE", 2},
        {"NODIR\\X.EXE", 3}, {"Q:\\X.EXE", 3}, {"", 2},
        {"PLAIN.TXT", 5},    {"SUB", 5},       {"GARBAGE", 11},
        {"GAME.EXE", 2},     {"TOOL.COM", 2},  {"c:\\command.com", 2},
    };
    s.Run(1000, [&] {
        for (const auto& [path, error] : cases) {
            RunProgram(path, "");
            EXPECT_EQ(LastDosError(), error) << '"' << path << '"';
        }
    });
}

TEST(RunProgram, ArgumentsAndTheWorkingFolder) {
    Session s;
    fs::create_directories(s.Dir() / "Sub Dir");
    s.WriteProgram("Sub Dir/args.sh",
                   "#!/bin/sh\nprintf '%s|' \"$@\" > args.txt\npwd >> args.txt\n");
    s.Run(1000, [] {
        // The DOS short name of "Sub Dir", with the blank dropped. The relative ARGS.SH below is
        // found only because this change of folder worked.
        EXPECT_EQ(ChangeDir("SUBDIR~1"), 0);
        RunProgram("ARGS.SH", "  one  two\tthree *.ans 'x y' ");
        EXPECT_EQ(LastDosError(), 0);
        // A failed start must replace the 0 of the run before it.
        RunProgram("/no/such/program", "");
        EXPECT_EQ(LastDosError(), 3);
    });
    // The script ends each argument with a bar and no newline, so the output of pwd follows on the
    // same line.
    EXPECT_EQ(s.ReadFile("Sub Dir/args.txt"),
              "one|two|three|*.ans|'x|y'|" + fs::canonical(s.Dir() / "Sub Dir").string() + "\n")
        << "split on blanks only: no shell, no globbing, no quotes";
}

TEST(RunProgram, TheCommandInterpreterIsTheShell) {
    Session s;
    // Appending leaves one line per start, and $# shows that an empty command line passes no
    // arguments.
    s.WriteProgram("shell.sh", "#!/bin/sh\necho \"shell $#\" >> shell.txt\n");
    s.Options().shell = (s.Dir() / "shell.sh").string();
    s.Run(1000, [] {
        for (const char* name : {"c:\\command.com", "C:\\COMMAND.COM", "C:/Command.Com"}) {
            RunProgram(name, "");
            EXPECT_EQ(LastDosError(), 0) << name;
        }
        RunProgram("\\COMMAND.COM", "");
        EXPECT_EQ(LastDosError(), 2) << "only the DOS path of the interpreter stands for the shell";
    });
    EXPECT_EQ(s.ReadFile("shell.txt"), "shell 0\nshell 0\nshell 0\n");
}

TEST(RunProgram, DosExecutablesRunThroughTheEmulatorWithAPrivateHome) {
    // The value need not name a working display, since the fake emulator never opens one.
    const harness::DisplayVariables display(":7");
    Session s;
    s.WriteProgram("fakebox", kFakeEmulator);
    s.WriteProgram("game.exe", "MZ\x90\x00");
    s.WriteProgram("tool.com", "\xb4\x4c\xcd\x21");
    // The same extension as a DOS program but a script inside: the content decides the route, not
    // the name.
    s.WriteProgram("script.exe", "#!/bin/sh\necho native > native.txt\n");
    s.Options().dosEmulator = (s.Dir() / "fakebox").string();
    s.Run(1000, [] {
        RunProgram("GAME.EXE", "");
        EXPECT_EQ(LastDosError(), 0);
        RunProgram("SCRIPT.EXE", "");
        EXPECT_EQ(LastDosError(), 0);
    });
    const std::string args = s.ReadFile("fakebox.args");
    const std::string game = (s.Dir() / "game.exe").string();
    EXPECT_NE(args.find("-conf\n"), std::string::npos) << args;
    // The arguments are recorded one per line, so this also checks that the program's full path
    // directly follows -exit.
    EXPECT_NE(args.find("-exit\n" + game + "\n"), std::string::npos) << args;
    const std::string env = s.ReadFile("fakebox.env");
    // The first line of the record is HOME; the listing of that folder follows.
    const std::string home = env.substr(0, env.find('\n'));
    EXPECT_NE(home, std::getenv("HOME") != nullptr ? std::getenv("HOME") : "");
    EXPECT_NE(env.find("\ndosbox.conf\n"), std::string::npos) << env;
    // Only descriptors 0 and 2 can be recorded, because the script redirects its own standard
    // output to write them.
    EXPECT_EQ(s.ReadFile("fakebox.fds"), "/dev/null\n/dev/null\n")
        << "the emulator's log never lands on the screen";
    EXPECT_FALSE(fs::exists(home)) << "the private home is removed afterwards";
    EXPECT_EQ(s.ReadFile("native.txt"), "native\n") << "a script named .exe is no DOS program";

    // Without the old record, the search below can only match what the TOOL.COM run writes.
    fs::remove(s.Dir() / "fakebox.args");
    s.Run(1000, [] {
        RunProgram("TOOL.COM", "");
        EXPECT_EQ(LastDosError(), 0);
    });
    EXPECT_NE(s.ReadFile("fakebox.args").find((s.Dir() / "tool.com").string()), std::string::npos);
}

TEST(RunProgram, WithoutADisplayNoDosProgramStartsAndTheUserIsTold) {
    const harness::DisplayVariables display(nullptr);
    Session s;
    s.WriteProgram("fakebox", kFakeEmulator);
    s.WriteProgram("game.exe", "MZ\x90\x00");
    s.Options().dosEmulator = (s.Dir() / "fakebox").string();
    s.Run(1000, [] {
        RunProgram("GAME.EXE", "");
        EXPECT_EQ(LastDosError(), 2);
    });
    // The fake emulator writes this file first of all, so its absence proves that it never ran.
    EXPECT_FALSE(fs::exists(s.Dir() / "fakebox.args")) << "the emulator was not started";
    EXPECT_EQ(harness::ScreenRow(1).substr(0, 38), "DOS programs need a graphical display:");
}

TEST(RunProgram, KeyboardSignalsReachTheChildNotUs) {
    Session s;
    // The script signals its parent, this test process, and then itself. If RunProgram did not
    // shield the parent, the whole test program would die here.
    s.WriteProgram("sig.sh",
                   "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\necho alive > alive.txt\n"
                   "kill -INT $$\necho survived > survived.txt\n");
    struct sigaction before {
    }, after{};
    ::sigaction(SIGINT, nullptr, &before);
    s.Run(1000, [] {
        RunProgram("SIG.SH", "");
        // Death by a signal is no start error either: the child had started.
        EXPECT_EQ(LastDosError(), 0);
    });
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(s.ReadFile("alive.txt"), "alive\n");
    EXPECT_FALSE(fs::exists(s.Dir() / "survived.txt"))
        << "the child keeps the default action of Ctrl+C";
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "our own handling comes back";
}

// Records the console hand-over around a child.
class HandOverHost final : public pc::Host {
  public:
    std::string log;
    // The clock stands still, which is enough because nothing here waits for a time.
    std::uint64_t NowUs() override { return 0; }
    void Pump() override {}
    void Idle(std::uint64_t) override {}
    void SuspendForChild() override { log += "suspend "; }
    void ResumeAfterChild() override { log += "resume "; }
};

TEST(RunProgram, TheHostHandsTheConsoleOverOnlyForAChildThatStarts) {
    HandOverHost host;
    pc::MachineOptions options;
    options.startDir = "/";
    // Goes to the machine directly instead of through a Session, so that this host receives the
    // calls.
    pc::RunMachine(host, options, [] {
        RunProgram("/bin/true", "");
        RunProgram("C:\\NO\\SUCH.EXE", "");
    });
    // Exactly one pair: the program that could not be found must not touch the console.
    EXPECT_EQ(host.log, "suspend resume ");
}

}  // namespace
