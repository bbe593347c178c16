/*
 * Checks how a command line becomes a launch, from parsing to finished pictures, in three stages.
 * Parse gives the parser its arguments, an environment made from a map and a temporary folder to
 * work in, and the tests compare the action, message and options that come back. Next the program
 * runs inside a scripted session with options placed in the global Launch. Last, the built program
 * is started through the shell, its streams are caught in files, and the PNG files it writes are
 * read back, one of them compared pixel by pixel with the renderer's own drawing.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "launcher/command_line.h"
#include "platform/console.h"
#include "platform/render/render.h"
#include "tests/harness/session.h"

namespace {

namespace fs = std::filesystem;

// A folder with an ANSI file, a capture file, a long-named file and a folder in it.
struct Folder {
    // The process number keeps test programs that run at the same time apart. Within one process
    // the path is the same for each Folder, so one must be gone before the next is made.
    Folder() {
        dir = fs::temp_directory_path() / ("cmdline-" + std::to_string(::getpid()));
        fs::create_directories(dir / "sub");
        // a.png is there so that drawing a.ans into this folder meets an existing file. The
        // temporary stream closes at the end of the statement, so the files are complete when the
        // constructor returns.
        for (const char* name : {"a.ans", "b.cap", "A long name.ans", "a.png"})
            std::ofstream(dir / name) << "x";
    }
    // Also removes what a test adds, such as the pictures and the stream files of RunAnsiview.
    ~Folder() { fs::remove_all(dir); }
    fs::path dir;
};

struct LineCase {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    LaunchAction action;
    std::string text;  // Fail: the whole line; Print: its start
};

// The variables come from env alone, where a missing one reads as an empty string, and f's folder
// is passed as the one that relative names start from. A test thus depends neither on the user's
// settings nor on where it was started.
CommandLine Parse(const Folder& f, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}) {
    return ParseCommandLine(
        args,
        [&env](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        },
        f.dir.string());
}

TEST(CommandLine, FormsAndTheirErrors) {
    const Folder f;
    // Some rows fix how words are read. An option that needs a value takes the next word whatever
    // it looks like, so --ansi --info complains about the value --info, and after a lone -- even
    // --info is a file name. With --png an existing folder takes several files, each under its own
    // name with .png, so a.ans and sub/../a.ans collide at sub/a.png.
    const LineCase cases[] = {
        {{}, {}, LaunchAction::Run, ""},
        {{"--help"}, {}, LaunchAction::Print, "usage: ansiview"},
        {{"--lines=25", "--help"}, {}, LaunchAction::Print, "usage: ansiview"},
        {{"--version"}, {}, LaunchAction::Print, "ansiview "},
        {{"--lines=50", "--delay=20", "--info", "--ansi=full", "--ice"}, {}, LaunchAction::Run, ""},
        {{"--ansi=dos"}, {{"ANSIVIEW_ANSI", "full"}}, LaunchAction::Run, ""},
        {{"--lines=40"}, {}, LaunchAction::Fail, "ansiview: --lines must be 25 or 50, not \"40\""},
        {{"--lines="}, {}, LaunchAction::Fail, "ansiview: --lines must be 25 or 50, not \"\""},
        {{"--delay=21"},
         {},
         LaunchAction::Fail,
         "ansiview: --delay must be a number of milliseconds from 0 to 20, not \"21\""},
        {{"--delay=-1"},
         {},
         LaunchAction::Fail,
         "ansiview: --delay must be a number of milliseconds from 0 to 20, not \"-1\""},
        {{"--ansi=ful"},
         {},
         LaunchAction::Fail,
         "ansiview: --ansi must be full or dos, not \"ful\""},
        {{},
         {{"ANSIVIEW_ANSI", "yes"}},
         LaunchAction::Fail,
         "ansiview: ANSIVIEW_ANSI must be full or dos, not \"yes\""},
        {{"-V"}, {}, LaunchAction::Print, "ansiview "},
        {{"--lines"}, {}, LaunchAction::Fail, "ansiview: --lines needs a value (see ansiview --help)"},
        {{"a.ans", "--delay"},
         {},
         LaunchAction::Fail,
         "ansiview: --delay needs a value (see ansiview --help)"},
        {{"--lines", "40"}, {}, LaunchAction::Fail, "ansiview: --lines must be 25 or 50, not \"40\""},
        {{"--ansi", "--info"},
         {},
         LaunchAction::Fail,
         "ansiview: --ansi must be full or dos, not \"--info\""},
        {{"--info=yes"}, {}, LaunchAction::Fail, "ansiview: unknown option --info=yes (see ansiview --help)"},
        {{"/dev/null"}, {}, LaunchAction::Fail, "ansiview: /dev/null is neither a file nor a folder"},
        {{"a.ans/x.ans"}, {}, LaunchAction::Fail, "ansiview: cannot read a.ans/x.ans: Not a directory"},
        {{"--png", ".//", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: ./a.png is there already (--force writes over it)"},
        {{"-x"}, {}, LaunchAction::Fail, "ansiview: unknown option -x (see ansiview --help)"},
        {{"missing.ans"}, {}, LaunchAction::Fail, "ansiview: no such file or folder: missing.ans"},
        {{"a.ans", "missing.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: no such file or folder: missing.ans"},
        {{"--", "--info"}, {}, LaunchAction::Fail, "ansiview: no such file or folder: --info"},
        {{"sub", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: sub is a folder: give one folder, or files"},
        {{"sub", "sub"},
         {},
         LaunchAction::Fail,
         "ansiview: sub is a folder: give one folder, or files"},
        {{"--png", "out.png", "a.ans"}, {}, LaunchAction::Run, ""},
        {{"--png", "sub", "a.ans", "b.cap"}, {}, LaunchAction::Run, ""},
        {{"--force", "--png", "a.ans", "a.ans"}, {}, LaunchAction::Run, ""},
        {{"--png"},
         {},
         LaunchAction::Fail,
         "ansiview: --png needs the PNG file (or folder) to write"},
        {{"a.ans", "--png"},
         {},
         LaunchAction::Fail,
         "ansiview: --png needs the PNG file (or folder) to write"},
        {{"--png", "out.png"}, {}, LaunchAction::Fail, "ansiview: --png needs a file to draw"},
        {{"--force", "a.ans"}, {}, LaunchAction::Fail, "ansiview: --force goes with --png"},
        {{"--jobs=3", "a.ans"}, {}, LaunchAction::Fail, "ansiview: --jobs goes with --png"},
        {{"--jobs", "3", "a.ans"}, {}, LaunchAction::Fail, "ansiview: --jobs goes with --png"},
        {{"--jobs=1024", "--png", "sub", "a.ans"}, {}, LaunchAction::Run, ""},
        {{"--jobs=0", "--png", "sub", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: --jobs must be a number of processes from 1 to 1024, not \"0\""},
        {{"--jobs=", "--png", "sub", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: --jobs must be a number of processes from 1 to 1024, not \"\""},
        {{"--png", "out.png", "sub"},
         {},
         LaunchAction::Fail,
         "ansiview: sub is a folder: --png draws files"},
        {{"--png", "out.png", "nothere.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: no such file or folder: nothere.ans"},
        {{"--png", "out.png", "a.ans", "b.cap"},
         {},
         LaunchAction::Fail,
         "ansiview: --png out.png: several files go into a folder: make out.png first"},
        {{"--png", "pngs/", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: --png pngs/: no such folder: make pngs/ first"},
        {{"--png", "b.cap/", "a.ans"}, {}, LaunchAction::Fail, "ansiview: --png b.cap/: not a folder"},
        {{"--png", "b.cap", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: b.cap is there already (--force writes over it)"},
        {{"--png", ".", "a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: ./a.png is there already (--force writes over it)"},
        {{"--png", "sub", "a.ans", "sub/../a.ans"},
         {},
         LaunchAction::Fail,
         "ansiview: two files would be drawn into sub/a.png"},
    };
    for (const LineCase& c : cases) {
        std::string shown;
        // The joined arguments are the trace for a failure, as the rows have no names.
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = Parse(f, c.args, c.env);
        EXPECT_EQ(line.action, c.action);
        // Help and version are compared only as far as the start given in the row, so the rest of
        // their text may change freely. An error has to match to its last character, and for Run
        // the text is not looked at.
        const std::string shownText =
            c.action == LaunchAction::Print ? line.text.substr(0, c.text.size()) : line.text;
        if (c.action != LaunchAction::Run) {
            EXPECT_EQ(shownText, c.text);
        }
    }
}

TEST(CommandLine, WhatTheArgumentsChoose) {
    const Folder f;
    {
        const CommandLine none = Parse(f, {});
        EXPECT_FALSE(none.options.arguments) << "no arguments: the program as it always was";
        EXPECT_TRUE(none.startDir.empty());
        EXPECT_FALSE(none.options.fullAnsi);
    }
    // The environment can choose the interpreter without counting as an argument: fullAnsi is set
    // while arguments stays false.
    EXPECT_TRUE(Parse(f, {}, {{"ANSIVIEW_ANSI", "full"}}).options.fullAnsi);
    EXPECT_FALSE(Parse(f, {}, {{"ANSIVIEW_ANSI", "full"}}).options.arguments);
    {
        const CommandLine all =
            Parse(f, {"--lines=50", "--delay=7", "--info", "--ansi=full", "--ice"});
        EXPECT_TRUE(all.options.arguments);
        EXPECT_EQ(all.options.lines, 50);
        EXPECT_EQ(all.options.delayMs, 7);
        EXPECT_TRUE(all.options.info);
        EXPECT_TRUE(all.options.fullAnsi);
        EXPECT_TRUE(all.options.ice);
        EXPECT_TRUE(all.options.files.empty());
    }
    {
        // The same options with their values as separate words. If a value were not consumed, 50,
        // 7 or full would turn up among the files, so their number is checked before the first is
        // read.
        const CommandLine spaced =
            Parse(f, {"--lines", "50", "--delay", "7", "--ansi", "full", "a.ans"});
        EXPECT_EQ(spaced.action, LaunchAction::Run) << spaced.text;
        EXPECT_EQ(spaced.options.lines, 50);
        EXPECT_EQ(spaced.options.delayMs, 7);
        EXPECT_TRUE(spaced.options.fullAnsi);
        ASSERT_EQ(spaced.options.files.size(), 1u) << "the values are not taken for files";
        EXPECT_EQ(spaced.options.files[0].name, "A.ANS");
    }
    // A single folder becomes the place to start in. A relative one is joined to the working
    // folder, an absolute one is kept, and doubled or trailing slashes are dropped.
    EXPECT_EQ(Parse(f, {"sub"}).startDir, (f.dir / "sub").string());
    EXPECT_EQ(Parse(f, {".//sub//"}).startDir, (f.dir / "./sub").string()) << "each slash once";
    EXPECT_EQ(Parse(f, {(f.dir / "sub").string()}).startDir, (f.dir / "sub").string());
    {
        // Each file is split into a folder and a name in capitals. The folder part stays as it was
        // written, so sub/.. is not resolved to its parent.
        const CommandLine files = Parse(f, {"a.ans", "sub/../b.cap", "A long name.ans"});
        ASSERT_EQ(files.options.files.size(), 3u);
        EXPECT_EQ(files.options.files[0].folder, f.dir.string());
        EXPECT_EQ(files.options.files[0].name, "A.ANS");
        EXPECT_EQ(files.options.files[1].folder, (f.dir / "sub/..").string());
        EXPECT_EQ(files.options.files[1].name, "B.CAP");
        // A name too long for DOS gets an alias of at most 12 characters, that is eight, a dot and
        // three, which keeps the extension. The other characters of the alias are left open here.
        const std::string alias = files.options.files[2].name;
        EXPECT_LE(alias.size(), 12u);
        EXPECT_EQ(alias.substr(alias.size() - 4), ".ANS");
        EXPECT_TRUE(files.pngFiles.empty());
    }
    {
        const CommandLine one = Parse(f, {"--png", "out.png", "a.ans"});
        EXPECT_EQ(one.pngFiles, std::vector<std::string>{(f.dir / "out.png").string()});
        EXPECT_FALSE(one.force);
        ASSERT_EQ(one.options.files.size(), 1u);
        EXPECT_EQ(one.options.files[0].name, "A.ANS");
        const CommandLine batch =
            Parse(f, {"--force", "--png", "sub", "a.ans", "b.cap", "A long name.ans"});
        EXPECT_TRUE(batch.force);
        EXPECT_EQ(batch.jobs, 0) << "none given: as many as there are cores";
        EXPECT_EQ(Parse(f, {"--jobs=12", "--png", "sub", "a.ans"}).jobs, 12);
        // The PNG names come from the real file names with the ending replaced, not from the
        // capitals or the alias, and they keep the order of the arguments.
        EXPECT_EQ(batch.pngFiles,
                  (std::vector<std::string>{(f.dir / "sub/a.png").string(),
                                            (f.dir / "sub/b.png").string(),
                                            (f.dir / "sub/A long name.png").string()}));
        EXPECT_EQ(batch.options.files.size(), 3u);
    }
}

// Files are shown as their artists drew them, the title screen as the DOS program
// showed it; the option, then the setting, choose otherwise.
TEST(CommandLine, TheInterpreterEachFormUses) {
    const Folder f;
    struct ModeCase {
        std::vector<std::string> args;
        std::string setting;  // ANSIVIEW_ANSI
        bool full;
        bool stretched;
    };
    // The option wins over the setting, and the setting over the default, which is full for named
    // files and dos for a folder or no file at all. So a.ans under the setting dos is shown the
    // DOS way, and adding --ansi=full turns that round again. An empty setting counts as none.
    const ModeCase cases[] = {
        {{}, "", false, false},
        {{}, "full", true, false},
        {{"sub"}, "", false, false},
        {{"--ansi=full", "sub"}, "", true, false},
        {{"sub"}, "full", true, false},
        {{"a.ans"}, "", true, false},
        {{"a.ans", "b.cap"}, "", true, false},
        {{"--ansi=dos", "a.ans"}, "", false, false},
        {{"a.ans"}, "dos", false, false},
        {{"--ansi=full", "a.ans"}, "dos", true, false},
        {{"--png", "out.png", "a.ans"}, "", true, false},
        {{"--aspect", "--png", "out.png", "a.ans"}, "", true, true},
        {{"--ansi=dos", "--png", "out.png", "a.ans"}, "", false, false},
        {{"--lines=50"}, "", false, false},
    };
    for (const ModeCase& c : cases) {
        std::string shown = c.setting + ":";
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        const CommandLine line = Parse(f, c.args, {{"ANSIVIEW_ANSI", c.setting}});
        ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
        EXPECT_EQ(line.options.fullAnsi, c.full);
        EXPECT_EQ(line.options.stretched, c.stretched);
    }
    EXPECT_EQ(Parse(f, {"--aspect", "a.ans"}).text, "ansiview: --aspect goes with --png");
}

// How often the folder itself was opened, as for a listing, while `run` ran.
int TimesOpened(const fs::path& folder, const std::function<void()>& run) {
    // Non-blocking, so the read loop below ends when the queue is empty and does not wait for
    // another event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // With the closes in between, the opens are no run of like events that
    // inotify would fold into one.
    EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR),
              0);
    // The watch has to stand before run starts, as inotify tells nothing of what happened earlier.
    run();
    int opens = 0;
    // The records are read in place through an inotify_event pointer, so the buffer needs that
    // type's alignment.
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = ::read(watch, events, sizeof events)) > 0) {
        for (const char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events of the files inside carry their names.
            opens += (event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) != 0 &&
                     event->len == 0;
            // A record is its fixed part followed by len bytes of name, so the next one begins
            // after both.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    return opens;
}

// Opening the folder anew for each name would count 100 here. The files are all written before
// TimesOpened sets its watch, so making them adds nothing to the count.
TEST(CommandLine, AFolderIsListedOnceHoweverManyOfItsFilesAreNamed) {
    const Folder f;
    std::vector<std::string> named;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "pic" + std::to_string(i) + ".ans";
        std::ofstream(f.dir / name) << "x";
        // Every third of 300 files gives 100 names, from pic0 to pic297, which is why index 99 is
        // PIC297.ANS below.
        if (i % 3 == 0) named.push_back(name);
    }
    CommandLine line;
    EXPECT_EQ(TimesOpened(f.dir, [&] { line = Parse(f, named); }), 1);
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    ASSERT_EQ(line.options.files.size(), named.size());
    EXPECT_EQ(line.options.files[0].name, "PIC0.ANS");
    EXPECT_EQ(line.options.files[99].name, "PIC297.ANS");
}

TEST(CommandLine, SettingsFromTheUsersConfigFolder) {
    const Folder f;
    // The steps of this test build on one another. At this point the file does not exist yet and
    // the answer is an empty path, so a path is given only for a file that is there.
    EXPECT_EQ(Parse(f, {"--info"}, {{"XDG_CONFIG_HOME", f.dir.string()}}).options.fallbackConfig,
              "");
    fs::create_directories(f.dir / "ansiview");
    std::ofstream(f.dir / "ansiview" / "kq-zr495.cfg") << "\r\n\r\n\r\n\r\n50\r\n\r\nY\r\n";
    const std::string config = (f.dir / "ansiview" / "kq-zr495.cfg").string();
    EXPECT_EQ(Parse(f, {"--info"}, {{"XDG_CONFIG_HOME", f.dir.string()}}).options.fallbackConfig,
              config);
    // HOME alone leads to the .config folder below it. The file is still in ansiview directly
    // under the folder, so it is not found until the rename moves it.
    EXPECT_EQ(Parse(f, {"--info"}, {{"HOME", f.dir.string()}}).options.fallbackConfig, "");
    fs::create_directories(f.dir / ".config");
    fs::rename(f.dir / "ansiview", f.dir / ".config" / "ansiview");
    EXPECT_EQ(Parse(f, {"--info"}, {{"HOME", f.dir.string()}}).options.fallbackConfig,
              (f.dir / ".config" / "ansiview" / "kq-zr495.cfg").string());
    EXPECT_EQ(Parse(f, {}, {{"HOME", f.dir.string()}}).options.fallbackConfig, "")
        << "without arguments the folder's own file is the only one";
}

// The program with the options of a command line; the plain program again after it.
struct LaunchWith {
    // Launch is global, so the object has to stay alive across the session's run. Resetting it in
    // the destructor keeps one test's options out of the next, even when an ASSERT leaves a test
    // early.
    explicit LaunchWith(LaunchOptions options) { Launch = std::move(options); }
    ~LaunchWith() { Launch = LaunchOptions{}; }
    // The end of a copy would reset Launch while the first object still stands for the options in
    // use.
    LaunchWith(const LaunchWith&) = delete;
    LaunchWith& operator=(const LaunchWith&) = delete;
};

TEST(CommandLine, FilesAreShownOneAfterAnotherAndTheProgramEnds) {
    harness::Session s;  // no configuration file in the folder
    s.WriteFile("one.ans", "first picture\r\n");
    std::string capture;
    // A capture is a character and an attribute byte for each cell. The nine letters take 18
    // bytes, and blanks fill it up to 4000, which is 80 * 25 * 2, one whole screen.
    for (const char c : std::string("a capture")) capture += std::string{c, '\x1e'};
    while (capture.size() < 4000) capture += " \x07";
    s.WriteFile("two.cap", capture);
    LaunchOptions o;
    o.arguments = true;
    // The names are in capitals, as the parser hands them over, although the files were written in
    // lower case.
    o.files = {{s.Dir().string(), "ONE.ANS"}, {s.Dir().string(), "TWO.CAP"}};
    LaunchWith launch(o);
    std::vector<std::string> seen;
    s.At(100, [&seen] { seen.push_back(harness::Trimmed(harness::ScreenRow(1))); });
    // This key leaves the first picture, so the looks at 100 and 300 fall on either side of the
    // change. The Enter at 400 leaves the second, after which no file remains and the run ends.
    s.Type(200, "x");
    s.At(300, [&seen] { seen.push_back(harness::Trimmed(harness::ScreenRow(1))); });
    s.Type(400, "\r");
    int lineMode = 0;
    s.At(150, [&lineMode] { lineMode = App.LineMode; });
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"first picture", "a capture"}));
    EXPECT_EQ(lineMode, 25) << "built-in defaults without any configuration file";
}

TEST(CommandLine, QAtAPicturesEndEndsThePagerAndFiftyLinesDrawFiftyRows) {
    harness::Session s;
    for (const char* name : {"one.ans", "two.ans", "three.ans"}) s.WriteFile(name, "picture\r\n");
    LaunchOptions o;
    o.arguments = true;
    o.lines = 50;
    o.files = {{s.Dir().string(), "ONE.ANS"}, {s.Dir().string(), "TWO.ANS"},
               {s.Dir().string(), "THREE.ANS"}};
    LaunchWith launch(o);
    std::vector<int> rows;
    const auto look = [&rows] { rows.push_back(pc::CurrentScreen().rows); };
    s.At(100, look);
    s.Type(200, "x");  // any other key goes on
    s.At(300, look);
    s.Type(400, "q");
    // By 500 the run has ended, so this look adds nothing. Had the third picture opened, rows
    // would hold three entries.
    s.At(500, look);
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(rows, (std::vector<int>{50, 50})) << "q after the second ended the run before the third";
}

TEST(CommandLine, OptionsOverTheConfigurationFile) {
    harness::Session s;
    // The file says 25 and N, the opposite of the options set below, so the values read at 100
    // show which of the two won.
    s.WriteConfig("25", "N");
    s.WriteFile("one.ans", "picture\r\n");
    LaunchOptions o;
    o.arguments = true;
    o.lines = 50;
    o.delayMs = 9;
    o.info = true;
    o.files = {{s.Dir().string(), "ONE.ANS"}};
    LaunchWith launch(o);
    int lineMode = 0, delay = 0;
    char info = 0;
    std::string infoTitle;
    s.At(100, [&] {
        lineMode = App.LineMode;
        delay = App.CharDelay;
        info = App.ShowFileInfo;
        infoTitle = harness::ScreenText(29, 9, 25);
    });
    s.Type(3000, "x");
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(lineMode, 50);
    EXPECT_EQ(delay, 9);
    EXPECT_EQ(info, 'Y');
    EXPECT_EQ(infoTitle, "Extended File Information");
}

TEST(CommandLine, TheUsersConfigurationWhenTheFolderHasNone) {
    harness::Session s;
    fs::create_directories(s.Dir() / "xdg");
    // The fifth line holds the line count. Neither the session's folder nor the options give one,
    // so the 50 read during the run can come only from here.
    std::ofstream(s.Dir() / "xdg" / "kq-zr495.cfg") << "\r\n\r\n\r\n\r\n50\r\n\r\nN\r\n";
    s.WriteFile("one.ans", "picture\r\n");
    LaunchOptions o;
    o.arguments = true;
    o.fallbackConfig = (s.Dir() / "xdg" / "kq-zr495.cfg").string();
    o.files = {{s.Dir().string(), "ONE.ANS"}};
    LaunchWith launch(o);
    int lineMode = 0;
    s.At(100, [&lineMode] { lineMode = App.LineMode; });
    s.Type(200, "x");
    EXPECT_EQ(s.Run(5000), 0);
    EXPECT_EQ(lineMode, 50);
}

}  // namespace

namespace {

// The real program: what it writes to each stream and its exit code.
struct Outcome {
    std::string out, err;
    int exit = -1;
};

// args goes to the shell as it stands, so blanks separate the arguments and no single one can
// contain a blank. Input comes from /dev/null, and both streams go to files inside the folder,
// which each run writes over. The cd makes relative names in args start from f, as they do in
// Parse.
Outcome RunAnsiview(const Folder& f, const std::string& args) {
    const fs::path out = f.dir / "stdout.txt", err = f.dir / "stderr.txt";
    const std::string command = "cd '" + f.dir.string() + "' && " + ANSIVIEW_BINARY + " " + args +
                                " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    Outcome o;
    // A program ended by a signal has no exit code; -1 takes its place and matches none of the
    // expected codes.
    o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    o.out = read(out);
    o.err = read(err);
    return o;
}

TEST(CommandLine, TheProgramEndsWithOneLineAndCodeTwoBeforeTheScreen) {
    const Folder f;
    for (const std::string args : {"--lines=30", "nothere.ans", "--bogus", "a.ans sub"}) {
        SCOPED_TRACE(args);
        const Outcome o = RunAnsiview(f, args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.out, "") << "nothing was sent to the screen";
        // Counting line ends checks that the message is a single finished line: text without a
        // line end gives 0, and a usage text after it would give more than 1.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the program's name.
        EXPECT_EQ(o.err.rfind("ansiview: ", 0), 0u) << o.err;
    }
    const Outcome version = RunAnsiview(f, "--version");
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, "ansiview 1.1\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace

namespace {

// A picture with every colour on both planes, blink, line drawing and a
// cursor left mid-screen, so a PNG of it shows what the renderer does to each.
std::string KnownPicture() {
    std::string art = "\x1b[2J";
    // Each pair of colours is written plain and then bold, which adds the eight bright
    // foregrounds: four cells a pair, 32 columns by 8 rows. The blinking text is therefore on row
    // 9, where the pixel checks look for it, 8 * 16 pixels from the top.
    for (int back = 0; back < 8; ++back) {
        for (int fore = 0; fore < 8; ++fore)
            art += "\x1b[0;" + std::to_string(30 + fore) + ";" + std::to_string(40 + back) +
                   "mAb\x1b[1mAb";
        art += "\r\n";
    }
    art += "\x1b[0;5;33;44mblinks\x1b[0;36m \xc4\xc2\xc4\xcd\xcb\xcd\xdb\xb0\xb1\xb2\r\n";
    art += "\x1b[12;30H\x1b[1;37mthe end";
    return art;
}

// A failed read is reported with its path but does not end the test; the caller then gets the
// image as ReadPng left it.
pc::render::Image ReadPicture(const fs::path& path) {
    pc::render::Image image;
    EXPECT_TRUE(pc::render::ReadPng(path.string(), image)) << path;
    return image;
}

// The screen at the end wait of a headless run of the program, drawn by the renderer.
pc::render::Image RenderedAtTheEndWait(const std::string& art) {
    harness::Session s;
    s.WriteFile("known.ans", art);
    LaunchOptions o;
    o.arguments = true;
    o.files = {{s.Dir().string(), "KNOWN.ANS"}};
    LaunchWith launch(o);
    std::vector<std::uint8_t> cells;
    pc::render::Screen screen;
    // Taken between the start and the key at 3000, while the program waits at the picture's end.
    // The cells are copied, two bytes each, because the drawing is done after the run, when the
    // view's pointer no longer stands for this screen.
    s.At(2000, [&] {
        const pc::ScreenView view = pc::CurrentScreen();
        cells.assign(view.cells, view.cells + 2 * view.columns * view.rows);
        screen.biosMode = view.biosMode;
        screen.columns = view.columns;
        screen.rows = view.rows;
        screen.blink = view.blink;
    });
    s.Type(3000, "x");
    EXPECT_EQ(s.Run(5000), 0);
    // Set only after the run: it points into the copy, which must stay unchanged until Draw is
    // done.
    screen.cells = cells.data();
    std::string error;
    pc::render::Fonts fonts;
    EXPECT_TRUE(pc::render::LoadFonts(fonts, error)) << error;
    pc::render::Image image;
    // The phases have to be those of the program's own PNG files, blinking text shown and the
    // cursor off, or the two pictures would differ.
    pc::render::Draw(screen, fonts, pc::render::Phases{true, false}, image);
    return image;
}

TEST(CommandLine, APngIsTheRenderersPictureOfTheScreenAtTheEndWait) {
    const Folder f;
    std::ofstream(f.dir / "known.ans", std::ios::binary) << KnownPicture();
    // A named file gets the full interpreter by default, so dos is asked for here to give the
    // 25-row screen that the session run draws.
    const Outcome o = RunAnsiview(f, "--ansi=dos --png known.png known.ans");
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    const pc::render::Image png = ReadPicture(f.dir / "known.png");
    const pc::render::Image expected = RenderedAtTheEndWait(KnownPicture());
    // 80 columns of 9 pixels and 25 rows of 16.
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 400);
    // Counting keeps the report of a failure to one number; comparing the two vectors would print
    // pixels.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < png.pixels.size(); ++i)
        differing += png.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0u);
    // Blinking text in its shown half and no cursor: the art as drawn.
    EXPECT_EQ(png.At(0, 8 * 16 + 8), pc::render::kVgaPalette[1]) << "blue behind the blinking text";
    // One pixel in the text colour within the first six cells is enough, whatever the shape of the
    // letters. The art's colour 33 is palette entry 6 and its 44 is entry 1, because ANSI and the
    // VGA number red and blue the other way round.
    bool blinkInked = false;
    for (int x = 0; x < 9 * 6; ++x)
        for (int y = 8 * 16; y < 9 * 16; ++y)
            blinkInked |= png.At(x, y) == pc::render::kVgaPalette[6];
    EXPECT_TRUE(blinkInked);
    // A capture goes through the capture view: its cells as they are in the file.
    std::string capture;
    // The attribute 4e hex has 4 in its upper half, the background, and the corner pixel of the
    // first cell shows background; hence palette entry 4 below.
    for (const char c : std::string("captured")) capture += std::string{c, '\x4e'};
    while (capture.size() < 4000) capture += " \x07";
    std::ofstream(f.dir / "known.cap", std::ios::binary) << capture;
    ASSERT_EQ(RunAnsiview(f, "--png known-cap.png known.cap").exit, 0);
    EXPECT_EQ(ReadPicture(f.dir / "known-cap.png").At(0, 0), pc::render::kVgaPalette[4]);
}

TEST(CommandLine, AFullAnsiPngHoldsTheWholeTallPicture) {
    const Folder f;
    std::string tall;
    for (int line = 1; line <= 60; ++line)
        tall += "\x1b[" + std::to_string(31 + line % 7) + "mline " + std::to_string(line) + "\r\n";
    std::ofstream(f.dir / "tall.ans", std::ios::binary) << tall;
    ASSERT_EQ(RunAnsiview(f, "--ansi=full --png tall.png tall.ans").exit, 0);
    const pc::render::Image whole = ReadPicture(f.dir / "tall.png");
    EXPECT_EQ(whole.width, 720);
    EXPECT_EQ(whole.height, 60 * 16) << "60 lines: a line end opens no row until it is drawn on";
    bool firstLineInked = false;
    for (int x = 0; x < 9 * 6; ++x)
        for (int y = 0; y < 16; ++y) firstLineInked |= whole.At(x, y) == pc::render::kVgaPalette[2];
    EXPECT_TRUE(firstLineInked) << "line 1, green, heads the picture";
    ASSERT_EQ(RunAnsiview(f, "--ansi=dos --png dos.png tall.ans").exit, 0);
    EXPECT_EQ(ReadPicture(f.dir / "dos.png").height, 400) << "the DOS display: the last screen";
}

TEST(CommandLine, APngNeverOverAFileUnlessForced) {
    const Folder f;
    std::ofstream(f.dir / "pic.ans", std::ios::binary) << "\x1b[1;31mred\r\n";
    // The old content is no picture, so a single write to the file would show in the comparison
    // with keep.
    std::ofstream(f.dir / "out.png") << "keep";
    const auto contents = [&f] {
        std::ifstream in(f.dir / "out.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Three refusals: a target that exists, a folder in which out.png would be drawn over itself,
    // and a folder that is missing.
    for (const std::string args :
         {"--png out.png pic.ans", "--png . out.png", "--png nodir/out.png pic.ans"}) {
        SCOPED_TRACE(args);
        const Outcome o = RunAnsiview(f, args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.err.rfind("ansiview: ", 0), 0u) << o.err;
        EXPECT_EQ(contents(), "keep");
    }
    // A missing target folder is refused and not made on the way.
    EXPECT_FALSE(fs::exists(f.dir / "nodir"));
    const Outcome forced = RunAnsiview(f, "--force --ansi=dos --png out.png pic.ans");
    EXPECT_EQ(forced.exit, 0) << forced.err;
    // A one-line picture on the DOS display still fills 25 rows of 16 pixels. That the file now
    // reads as a PNG of this height shows that the old text was replaced.
    EXPECT_EQ(ReadPicture(f.dir / "out.png").height, 400);
}

TEST(CommandLine, ABatchOfPngsIsEachFilesOwnPicture) {
    const Folder f;
    // Several files can only go into a folder that already exists, so it is made first.
    fs::create_directories(f.dir / "out");
    std::ofstream(f.dir / "one.ans", std::ios::binary) << "\x1b[1;32mone\r\n";
    std::ofstream(f.dir / "two.ans", std::ios::binary) << "\x1b[1;33;44mtwo\r\n";
    // Both runs are asserted, since the comparisons below need the files they write.
    ASSERT_EQ(RunAnsiview(f, "--png out one.ans two.ans").exit, 0);
    ASSERT_EQ(RunAnsiview(f, "--png two.png two.ans").exit, 0);
    EXPECT_EQ(ReadPicture(f.dir / "out" / "two.png").pixels, ReadPicture(f.dir / "two.png").pixels)
        << "the second of a batch starts afresh, as it does alone";
    // Gives the check above its weight: if both files drew the same pixels, equal pictures would
    // not show that two.png holds the second one.
    EXPECT_NE(ReadPicture(f.dir / "out" / "one.png").pixels, ReadPicture(f.dir / "two.png").pixels);
}

}  // namespace
