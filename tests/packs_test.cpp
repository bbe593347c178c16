// Packs read as folders, standard input and real names on the command line.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "launcher/command_line.h"
#include "platform/packs/pack.h"
#include "platform/render/render.h"
#include "tests/harness/shell.h"
#include "tests/sauce_fixture.h"

namespace {

namespace fs = std::filesystem;

// A member to be written: a folder carries no bytes, and encrypted only makes WriteZip set the
// zip's flag afterwards; the bytes themselves stay plain.
struct Entry {
    std::string name;
    std::string bytes;
    bool encrypted = false;
    bool folder = false;
};

// A zip written by libarchive, members in the order given.
void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
    // The function returns nothing because the ASSERT macros below leave it with a bare return,
    // which a function with a result could not do.
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
        archive_entry_set_mtime(entry, 1700000000, 0);
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name << archive_error_string(a);
        // A member without bytes, such as the folder art/, is its header alone.
        if (!e.bytes.empty()) {
            ASSERT_EQ(archive_write_data(a, e.bytes.data(), e.bytes.size()),
                      static_cast<la_ssize_t>(e.bytes.size()));
        }
        archive_entry_free(entry);
    }
    // Closing writes the central directory, so it has to come before the file is read back: the
    // flag must be set in that directory's headers too.
    archive_write_close(a);
    archive_write_free(a);
    // Encrypted as a zip marks it (bit 0 of the general flags, in the local
    // and the central header): the reader must not take its bytes.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Entry& e : entries) {
        if (!e.encrypted) continue;
        // Each tuple holds a header's signature, the offset of its flags and the offset of its
        // name. In a local header the flags are at 6 and the name at 30; in a central one they are
        // at 8 and 46. For locked.ans both headers are found by comparing the name there, and bit
        // 0 is set in the low byte of the flags.
        for (const auto& [signature, flags, name] :
             {std::tuple{std::string("PK\3\4"), 6u, 30u}, std::tuple{std::string("PK\1\2"), 8u, 46u}}) {
            // The search goes on one byte behind each hit, so headers of other members are passed
            // by until the name fits.
            for (std::size_t at = bytes.find(signature); at != std::string::npos;
                 at = bytes.find(signature, at + 1))
                if (bytes.compare(at + name, e.name.size(), e.name) == 0) bytes[at + flags] |= 1;
        }
    }
    // The stream is a temporary: it truncates the file, writes the patched bytes and closes at the
    // end of the statement, before a caller can open the pack.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder named by the process id, so test processes running side by side do not share one. It is
// removed with the object, which therefore has to outlive every use of its paths.
struct PackFolder {
    PackFolder() {
        dir = fs::temp_directory_path() / ("packs-" + std::to_string(::getpid()));
        fs::create_directories(dir / "out");
        // Of these eight members three are pictures to show. Three more must be refused with a
        // warning, for two names that lead outside and one encryption flag, while art/ and
        // tool.exe are passed over without a word.
        WriteZip(dir / "pack.zip", {{"one.ans", "\x1b[31mone\r\n"},
                                    {"art/", "", false, true},
                                    {"art/deep/two.xb", "XBIN\x1a"},
                                    {"../escape.ans", "out"},
                                    {"/etc/absolute.ans", "out"},
                                    {"locked.ans", "hidden", true},
                                    {"tool.exe", "MZ"},
                                    {"file_id.diz", "a pack"}});
    }
    ~PackFolder() { fs::remove_all(dir); }
    // Names in args are taken relative to the folder given here, so the tests never change their
    // own working directory. The lookup callback answers an empty string to whatever it is asked.
    // The input is the descriptor that "-" reads; -1 stands for none.
    CommandLine Parse(const std::vector<std::string>& args, int input = -1) const {
        return ParseCommandLine(args, [](const char*) { return std::string(); }, dir.string(),
                                input);
    }
    fs::path dir;
};

// The names as the user would know them, in the order the files are shown; the tests compare whole
// lists, so a wrong order fails as well as a missing file.
std::vector<std::string> RealNames(const CommandLine& line) {
    std::vector<std::string> names;
    for (const LaunchFile& f : line.options.files) names.push_back(f.realName);
    return names;
}

TEST(Packs, StepsThatWouldLeaveThePackAreRefused) {
    // No steps at all means the name is refused. Both slashes part the steps, while "." and empty
    // steps between them are dropped. Any climb above the top, a leading slash or a drive letter
    // refuses the whole name. Only a step that is exactly ".." climbs: "..a" and "b.." are
    // ordinary names.
    const struct {
        const char* name;
        std::vector<std::string> steps;
    } cases[] = {
        {"a.ans", {"a.ans"}},
        {"./dir//b.ans", {"dir", "b.ans"}},
        {"DIR\\SUB\\C.ANS", {"DIR", "SUB", "C.ANS"}},
        {"dir/../../x", {}},
        {"..", {}},
        {"/etc/passwd", {}},
        {"\\autoexec.bat", {}},
        {"C:x.ans", {}},
        {"", {}},
        {"..a/b..", {"..a", "b.."}},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::pack::SafeSteps(c.name), c.steps) << c.name;
}

TEST(Packs, APackPagesThroughItsPicturesInOrderAndSaysWhatItLeftOut) {
    const PackFolder f;
    const CommandLine line = f.Parse({"pack.zip"});
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    EXPECT_EQ(RealNames(line), (std::vector<std::string>{"pack.zip/one.ans",
                                                          "pack.zip/art/deep/two.xb",
                                                          "pack.zip/file_id.diz"}));
    // Fatal, since the lines below index into the list.
    ASSERT_EQ(line.memoryFiles.size(), 3u);
    EXPECT_EQ(line.memoryFiles[1].bytes, "XBIN\x1a");
    EXPECT_NE(line.memoryFiles[0].packedTime, 0u);
    // Served under names no host file has, keeping the extension that says how to draw it.
    EXPECT_EQ(line.options.files[1].name, "*0000002.XB");
    EXPECT_EQ(line.options.files[1].folder, f.dir.string());
    // A warning joins the pack's name, a slash and the member's name just as it is stored, hence
    // the double slash before etc. The whole list is compared, so tool.exe must not turn up in it.
    EXPECT_EQ(line.warnings,
              (std::vector<std::string>{
                  "pack.zip/../escape.ans: left out, its name reaches outside the pack",
                  "pack.zip//etc/absolute.ans: left out, its name reaches outside the pack",
                  "pack.zip/locked.ans: left out, encrypted"}));
    // Unpacked naively into the test's folder, ../escape.ans would land in the folder above it, so
    // that is where to look.
    EXPECT_FALSE(fs::exists(f.dir.parent_path() / "escape.ans"));
}

TEST(Packs, AMemberOrAFolderOfThePackByPath) {
    const PackFolder f;
    // Members are found whatever the case of the letters typed, but the real name keeps the
    // spelling stored in the pack.
    const CommandLine one = f.Parse({"pack.zip/ART/DEEP/TWO.XB"});
    ASSERT_EQ(one.action, LaunchAction::Run) << one.text;
    EXPECT_EQ(RealNames(one), (std::vector<std::string>{"pack.zip/art/deep/two.xb"}));
    // Asking for one member brings no warnings about the others, though the same pack gives three
    // when it is opened whole.
    EXPECT_TRUE(one.warnings.empty());
    const CommandLine folder = f.Parse({"pack.zip/art"});
    EXPECT_EQ(RealNames(folder), (std::vector<std::string>{"pack.zip/art/deep/two.xb"}));
    const CommandLine none = f.Parse({"pack.zip/three.ans"});
    EXPECT_EQ(none.text, "ansiview: no such file in the pack pack.zip: three.ans");
    // An encrypted member asked for by its path gets the same answer as one that does not exist.
    EXPECT_EQ(f.Parse({"pack.zip/locked.ans"}).text,
              "ansiview: no such file in the pack pack.zip: locked.ans");
}

TEST(Packs, ATarOfGzipIsAPackTooAndAMemberPastTheBoundIsLeftOut) {
    const PackFolder f;
    {
        archive* a = archive_write_new();
        // The filter and the format have to be chosen before the archive is opened, since opening
        // starts the output through them.
        archive_write_add_filter_gzip(a);
        archive_write_set_format_pax_restricted(a);
        ASSERT_EQ(archive_write_open_filename(a, (f.dir / "art.tar.gz").c_str()), ARCHIVE_OK);
        const auto add = [a](const char* name, const std::string& bytes) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, name);
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
            archive_write_header(a, entry);
            archive_write_data(a, bytes.data(), bytes.size());
            archive_entry_free(entry);
        };
        // One byte past the limit is the smallest size that must be refused. It comes first in the
        // tar, so dusk.ans can only be found if the reader gets past the huge member. Equal bytes
        // keep the gzip file small.
        add("group/huge.ans", std::string(pc::pack::kMemberBytesLimit + 1, ' '));
        add("group/dusk.ans", "dusk");
        // Closing flushes the last of the gzip stream; before it the file on disk is incomplete
        // and could not be parsed.
        archive_write_close(a);
        archive_write_free(a);
    }
    const CommandLine line = f.Parse({"art.tar.gz"});
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    EXPECT_EQ(RealNames(line), (std::vector<std::string>{"art.tar.gz/group/dusk.ans"}));
    EXPECT_EQ(line.warnings,
              (std::vector<std::string>{"art.tar.gz/group/huge.ans: left out, larger than 64 MiB"}));
}

TEST(Packs, ADamagedPackEndsWithOneLine) {
    const PackFolder f;
    std::string bytes;
    {
        std::ifstream in(f.dir / "pack.zip", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first local header takes 30 bytes and the name one.ans 7, so 40 bytes end 3 behind the
    // name. The central directory is gone as well. The other file, text.zip, has nothing of a zip
    // but its extension.
    std::ofstream(f.dir / "cut.zip", std::ios::binary) << bytes.substr(0, 40);
    std::ofstream(f.dir / "text.zip") << "no zip at all";
    for (const char* name : {"cut.zip", "text.zip"}) {
        const CommandLine line = f.Parse({name});
        EXPECT_EQ(line.action, LaunchAction::Fail) << name;
        // Finding the text at position 0 means the line starts with it. What follows is the
        // reason, which is left open here, except that it must not break the line.
        EXPECT_EQ(line.text.rfind(std::string("ansiview: cannot read the pack ") + name + ": ", 0),
                  0u)
            << line.text;
        EXPECT_EQ(line.text.find('\n'), std::string::npos);
    }
}

TEST(Packs, ADamagedMemberIsReportedAndTheOthersShown) {
    const PackFolder f;
    const std::string art(4000, 'A');
    // The damaged member stands between two whole ones, so the test sees both that reading goes on
    // behind it and that what came before is kept.
    WriteZip(f.dir / "hurt.zip", {{"first.ans", art}, {"bad.ans", art}, {"last.ans", art}});
    std::string bytes;
    {
        std::ifstream in(f.dir / "hurt.zip", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A byte of bad.ans's compressed data, just behind its local header
    // (30 bytes, the name, the extra field).
    const std::size_t local = bytes.find("bad.ans") - 30;
    // Two bytes, low one first. The casts keep a byte of 0x80 or more from being widened as a
    // negative number, which would spoil the sum.
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    };
    // The header stores the length of the name at 26 and that of the extra field at 28. For
    // bad.ans the data thus starts at local + 30 + 7 + the extra field's length.
    const std::size_t data = local + 30 + word(local + 26) + word(local + 28);
    // Exclusive or with a mask that is not zero changes the byte whatever it was, so the damage
    // does not depend on how the compressor wrote it.
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x55);
    std::ofstream(f.dir / "hurt.zip", std::ios::binary) << bytes;
    const CommandLine line = f.Parse({"hurt.zip"});
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    EXPECT_EQ(RealNames(line),
              (std::vector<std::string>{"hurt.zip/first.ans", "hurt.zip/last.ans"}));
    ASSERT_EQ(line.warnings.size(), 1u);
    EXPECT_EQ(line.warnings[0].rfind("hurt.zip/bad.ans: left out, damaged: ", 0), 0u)
        << line.warnings[0];
}

TEST(Packs, APackOfNoPicturesIsNoTitleScreen) {
    const PackFolder f;
    WriteZip(f.dir / "tools.zip", {{"setup.exe", "MZ"}, {"docs/", "", false, true}});
    const CommandLine alone = f.Parse({"tools.zip"});
    EXPECT_EQ(alone.action, LaunchAction::Fail);
    // With nothing else to show, the same words that are a warning further down become the reason
    // of the failure.
    EXPECT_EQ(alone.text, "ansiview: nothing to show: tools.zip: no pictures in it");
    // Beside a pack of pictures it is only said.
    const CommandLine both = f.Parse({"tools.zip", "pack.zip"});
    ASSERT_EQ(both.action, LaunchAction::Run) << both.text;
    EXPECT_EQ(both.options.files.size(), 3u);
    // The warnings follow the order of the arguments, so this one stands before those of pack.zip.
    EXPECT_EQ(both.warnings.front(), "tools.zip: no pictures in it");
}

TEST(Packs, PicturesOfAPackAreNamedByTheirPathInThePack) {
    const PackFolder f;
    const CommandLine line = f.Parse({"--png", "out", "pack.zip"});
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    const std::string out = (f.dir / "out").string();
    // The slashes of a member's path become dashes and the extension gives way to .png, so
    // art/deep/two.xb is art-deep-two.png, directly in the output folder.
    EXPECT_EQ(line.pngFiles, (std::vector<std::string>{out + "/one.png", out + "/art-deep-two.png",
                                                       out + "/file_id.png"}));
}

// The real binary over a pack of several formats: each member's picture,
// as tall as its font draws it.
TEST(Packs, EveryFormatOfAPackBecomesItsPicture) {
    const PackFolder f;
    // The 0x1A ends the text of the picture; the record behind it carries the font's name.
    const auto sauce = [](const std::string& font) {
        return "\x1a" + fixture::SauceRecordBytes("", 0, 0, 80, font);
    };
    // The header: width 80 and height 2 as two bytes each, low one first, then 8 lines to a glyph
    // and the flags for a font of its own (2) and compression (4). A braced list can hold the zero
    // bytes, at which a plain literal would end.
    std::string xbin = std::string("XBIN\x1a", 5) + std::string{80, 0, 2, 0, 8, 2 | 4};
    // 256 glyphs of 8 bytes, all blank, since only the size of the picture is looked at.
    xbin += std::string(256 * 8, '\0');
    // A byte of 0xC0 and up repeats one character and attribute, its low six bits being the count
    // less one. Two runs of 64 and one of 32 make the 160 cells of 80 by 2.
    for (int run = 0; run < 2; ++run) xbin += std::string{char(0xC0 | 63), 'A', 0x1E};
    xbin += std::string{char(0xC0 | 31), 'A', 0x1E};
    WriteZip(f.dir / "formats.zip", {{"ega.ans", "\x1b[31mEGA" + sauce("IBM EGA")},
                                     {"art/pic.xb", xbin},
                                     {"amiga.ans", "x" + sauce("Amiga Topaz 2+")}});
    const harness::Ran run = harness::ShellIn(f.dir, "'" ANSIVIEW_BINARY "' --png out formats.zip");
    const std::string& said = run.output;
    EXPECT_EQ(run.status, 0) << said;
    // The whole output is compared, so the two members whose fonts are at hand must pass without a
    // message.
    EXPECT_EQ(said, "ansiview: " + (f.dir / "out/amiga.png").string() +
                        ": no font \"Amiga Topaz 2+\" here, drawn in IBM VGA\n");
    const struct {
        const char* png;
        int height;  // one row of 14 lines, two of the XBin's 8, one of the VGA's 16
    } pictures[] = {{"ega.png", 14}, {"art-pic.png", 16}, {"amiga.png", 16}};
    for (const auto& p : pictures) {
        pc::render::Image image;
        ASSERT_TRUE(pc::render::ReadPng((f.dir / "out" / p.png).string(), image)) << p.png;
        // 80 columns of 9 dots.
        EXPECT_EQ(image.width, 720) << p.png;
        EXPECT_EQ(image.height, p.height) << p.png;
    }
}

TEST(StandardInput, ReadWholeFromAPipeOnceAndNamedDash) {
    const PackFolder f;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string art = "\x1b[32mpiped\r\n";
    // The few bytes fit into the pipe's buffer, so writing before anyone reads does not block. The
    // writing end is then closed before the parse, or reading to the end would wait forever.
    ASSERT_EQ(::write(fds[1], art.data(), art.size()), static_cast<ssize_t>(art.size()));
    ::close(fds[1]);
    const CommandLine line = f.Parse({"--png", "out", "-"}, fds[0]);
    ::close(fds[0]);
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    EXPECT_TRUE(line.readsStandardInput);
    ASSERT_EQ(line.memoryFiles.size(), 1u);
    EXPECT_EQ(line.memoryFiles[0].bytes, art);
    EXPECT_EQ(RealNames(line), (std::vector<std::string>{"-"}));
    // The dash is no name for a file, so the picture is called stdin.png.
    EXPECT_EQ(line.pngFiles, (std::vector<std::string>{(f.dir / "out/stdin.png").string()}));
    EXPECT_EQ(f.Parse({"-", "-"}, fds[0]).text, "ansiview: standard input (-) can be read once");
}

TEST(StandardInput, APipeIntoTheBinaryIsDrawn) {
    const PackFolder f;
    // The status of a pipeline is that of its last command, so the 0 expected below is the
    // binary's own. The shell's printf turns the escapes into bytes.
    const std::string command = "cd '" + f.dir.string() + "' && printf '\\033[44m  \\r\\n' | '" ANSIVIEW_BINARY
                                "' --png out/piped.png - 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    pc::render::Image image;
    ASSERT_TRUE(pc::render::ReadPng((f.dir / "out/piped.png").string(), image));
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.At(0, 0), 0x0000AAu);   // the blue background the pipe brought
    // Two cells of 9 dots cover 0 to 17; dot 30 lies in the fourth cell, which nothing was written
    // to.
    EXPECT_EQ(image.At(30, 0), 0x000000u);  // behind the two cells
}

TEST(RealNames, LongNamesWithSpacesAndUtf8KeepThemselves) {
    const PackFolder f;
    // The hex escapes spell an accented letter in UTF-8. Each ends at the t or the dot, as neither
    // is a hex digit.
    const std::string name = "my picture (1) \xc3\xa9t\xc3\xa9.ans";
    std::ofstream(f.dir / name) << "x";
    const CommandLine line = f.Parse({"--png", "out", name});
    ASSERT_EQ(line.action, LaunchAction::Run) << line.text;
    EXPECT_EQ(RealNames(line), (std::vector<std::string>{name}));
    EXPECT_NE(line.options.files[0].name, name);  // the DOS program's alias for it
    EXPECT_EQ(line.pngFiles,
              (std::vector<std::string>{(f.dir / "out/my picture (1) \xc3\xa9t\xc3\xa9.png")}));
}

}  // namespace
