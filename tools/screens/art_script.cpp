/*
 * Turns drawing scripts into canvases of character cells, and a canvas into the picture lines the
 * encoder takes. A source is read whole, its macros and loops are expanded into one flat list of
 * lines, and only then are the commands run, so a failed expansion leaves nothing painted from
 * that file. One runner serves the sources in turn, so macros, glyphs, palette and the current
 * canvas last from file to file. The first failure is kept with its place, and false returns carry
 * it up to end the run.
 */
#include "tools/screens/art_script.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>

#include "tools/screens/cp437.h"

namespace {

// The place travels with the text through every expansion, so an error inside a macro names the
// line of its definition, not the line that used it.
struct SourceLine {
    std::string where;  // file:line
    std::string text;
};

// The body is kept unexpanded; its arguments, loops and inner uses are worked out afresh at each
// use.
struct Macro {
    std::vector<SourceLine> body;
};

// A picture block: its rows of characters and an optional colour layer.
struct Block {
    std::vector<std::u32string> picture;
    std::vector<std::string> colours;
    int width = -1;  // a fixed advance for glyphs, else the widest row
    // Counts code points, not bytes, and includes trailing spaces of a row. A fixed width of 0 is
    // honoured, since only a negative one means unset.
    int Width() const {
        if (width >= 0) return width;
        std::size_t w = 0;
        for (const auto& row : picture) w = std::max(w, row.size());
        return static_cast<int>(w);
    }
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Words, with "double-quoted" strings kept whole (quotes removed).
bool Tokenise(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            // A quote opens a string only at the start of a word, and there is no escape for one
            // inside it. An empty string still yields a word, so it counts as an argument.
            const auto end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            auto end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again and the loop ends. The pattern must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A line that cannot be split counts as no match, so an unclosed quote in a macro body is reported
// when the body is expanded, not while it is collected.
bool FirstWordIs(const std::string& line, const char* word) {
    std::vector<std::string> t;
    return Tokenise(line, t) && !t.empty() && t[0] == word;
}

class Runner {
  public:
    std::string error;
    std::vector<Canvas> canvases;

    // Macros gathered by Expand and drawing state set by Execute outlive the call, so the order in
    // which files are loaded matters.
    bool Load(const std::string& path) {
        std::ifstream in(path);
        if (!in) return Fail(path + ": cannot open");
        std::vector<SourceLine> lines;
        std::string text;
        for (int n = 1; std::getline(in, text); ++n)
            lines.push_back({path + ":" + std::to_string(n), text});
        std::vector<SourceLine> flat;
        return Expand(lines, flat, 0) && Execute(flat);
    }

  private:
    std::map<std::string, Macro> macros_;
    std::map<char32_t, Block> glyphs_;
    std::map<char, std::uint8_t> palette_;
    std::string where_;
    Canvas* canvas_ = nullptr;
    std::uint8_t attr_ = 0x07;

    // Keeps the first message only: callers may add a more general one on the way out without
    // hiding the precise cause. Returning false lets a caller fail and return in one statement.
    bool Fail(const std::string& message) {
        if (error.empty()) error = (where_.empty() ? "" : where_ + ": ") + message;
        return false;
    }

    // Collects the body of a define or for block from lines[i + 1] to its end word.
    bool Body(const std::vector<SourceLine>& lines, std::size_t& i, const char* open,
              const char* close, std::vector<SourceLine>& body) {
        // Only blocks of the same kind are counted, so an inner define does not end the outer one
        // at its enddef. The inner open and end words stay in the body for a later expansion. On
        // success i rests on the end word, and the caller's loop steps past it.
        int depth = 1;
        for (++i; i < lines.size(); ++i) {
            if (FirstWordIs(lines[i].text, open)) ++depth;
            if (FirstWordIs(lines[i].text, close) && --depth == 0) return true;
            body.push_back(lines[i]);
        }
        return Fail(std::string("missing ") + close);
    }

    // Flattens lines into out, calling itself on each loop pass and macro body. The rows of
    // pictures pass through here too, so loop variables and arguments are replaced inside art as
    // well. The depth limit is what stops a macro that uses itself.
    bool Expand(const std::vector<SourceLine>& lines, std::vector<SourceLine>& out, int depth) {
        if (depth > 16) return Fail("macros nest too deep");
        std::vector<std::string> t;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            where_ = lines[i].where;
            if (!Tokenise(lines[i].text, t)) return Fail("unclosed quote");
            if (!t.empty() && t[0] == "define") {
                if (t.size() != 2) return Fail("define takes a name");
                Macro m;
                if (!Body(lines, i, "define", "enddef", m.body)) return false;
                // Stored when the line is reached: a macro must be defined before its use, and a
                // later define of the same name replaces it for the uses that follow.
                macros_[t[1]] = m;
            } else if (!t.empty() && t[0] == "for") {
                int from = 0, to = 0;
                if (t.size() != 4 || !Number(t[2], from) || !Number(t[3], to))
                    return Fail("for VAR FROM TO");
                std::vector<SourceLine> body;
                if (!Body(lines, i, "for", "endfor", body)) return false;
                // Both ends are included, and a start above the end yields no lines at all.
                for (int v = from; v <= to; ++v) {
                    const std::string plain = std::to_string(v);
                    const std::string padded = (v < 10 ? "0" : "") + plain;
                    std::vector<SourceLine> copy = body;
                    // The padded form goes first, or the plain one would eat its beginning. With
                    // variable i at 7, "$i2" becomes "07" and "$i" becomes "7"; the other way
                    // round "$i2" would turn into "72".
                    for (auto& l : copy)
                        l.text =
                            Replace(Replace(l.text, "$" + t[1] + "2", padded), "$" + t[1], plain);
                    if (!Expand(copy, out, depth + 1)) return false;
                }
            } else if (!t.empty() && t[0] == "use") {
                if (t.size() < 2 || !macros_.count(t[1])) return Fail("use of an unknown macro");
                std::vector<SourceLine> copy = macros_[t[1]].body;
                // Word 0 is "use" and word 1 the name, so $1 is word 2. After "use box 3 5", $1 is
                // 3, $2 is 5, and $3 to $9 vanish. Quotes around an argument are already gone, so
                // a body must quote $1 itself where the text may hold blanks.
                for (auto& l : copy)
                    for (std::size_t a = 9; a >= 1; --a)
                        l.text = Replace(l.text, '$' + std::to_string(a),
                                         a + 1 < t.size() ? t[a + 1] : "");
                if (!Expand(copy, out, depth + 1)) return false;
            } else {
                out.push_back(lines[i]);
            }
        }
        return true;
    }

    // The whole string must be a number: "12x" fails because parsing stops short of the end, and a
    // value too large for an int fails too.
    static bool Number(const std::string& s, int& v, int base = 10) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
        return r.ec == std::errc{} && r.ptr == s.data() + s.size();
    }

    bool Attr(const std::string& s, std::uint8_t& a) {
        int v = 0;
        if (s.size() != 2 || !Number(s, v, 16))
            return Fail("attribute must be two hex digits: " + s);
        a = static_cast<std::uint8_t>(v);
        return true;
    }

    bool Ints(const std::vector<std::string>& t, std::size_t from, std::size_t count, int* out) {
        if (t.size() < from + count) return Fail("too few arguments to " + t[0]);
        for (std::size_t k = 0; k < count; ++k)
            if (!Number(t[from + k], out[k])) return Fail("not a number: " + t[from + k]);
        return true;
    }

    // Gives one byte per character, so positions in out match columns on the screen. A character
    // without a form in the set fails rather than being replaced.
    bool Cp437(const std::string& utf8, std::vector<std::uint8_t>& out) {
        const auto codes = DecodeUtf8(utf8);
        if (!codes) return Fail("malformed UTF-8");
        out.clear();
        for (char32_t c : *codes) {
            const auto ch = Cp437FromUnicode(c);
            if (!ch) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
                return Fail(std::string("no CP437 form for ") + hex);
            }
            out.push_back(*ch);
        }
        return true;
    }

    // Scripts count rows and columns from 1, the array from 0. Text, pictures, fills and frames
    // all paint through here, so this check keeps them inside the canvas.
    bool Put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
        if (!canvas_) return Fail("drawing before a screen");
        if (row < 1 || row > kCanvasRows || col < 1 || col > kCanvasColumns)
            return Fail("cell outside the screen: row " + std::to_string(row) + " column " +
                        std::to_string(col));
        canvas_->cells[row - 1][col - 1] = ScreenCell{ch, attr};
        return true;
    }

    // Spaces are painted as blank cells in the current attribute, unlike spaces in a picture,
    // which leave the canvas as it was.
    bool Text(int row, int col, const std::string& utf8) {
        std::vector<std::uint8_t> chars;
        if (!Cp437(utf8, chars)) return false;
        for (std::size_t k = 0; k < chars.size(); ++k)
            if (!Put(row, col + static_cast<int>(k), chars[k], attr_)) return false;
        return true;
    }

    // Starts after the command's own line and leaves i on "end", so Execute goes on with the line
    // after it. Rows are kept untrimmed because leading spaces set the column, and a row starting
    // with # is part of the picture, not a comment.
    bool ReadBlock(const std::vector<SourceLine>& lines, std::size_t& i, Block& block) {
        bool colours = false;
        for (++i; i < lines.size(); ++i) {
            const std::string trimmed = Trim(lines[i].text);
            if (trimmed == "end") return true;
            if (trimmed == "--") {
                colours = true;
                continue;
            }
            std::string text = lines[i].text;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (colours) {
                block.colours.push_back(text);
            } else {
                const auto codes = DecodeUtf8(text);
                if (!codes) return Fail("malformed UTF-8");
                block.picture.push_back(*codes);
            }
        }
        return Fail("missing end");
    }

    // Colours are looked up at drawing time, so one stored glyph follows the attribute and palette
    // in force at each use. Missing colour rows, or rows too short, fall back to the current
    // attribute.
    bool DrawBlock(const Block& block, int row, int col) {
        for (std::size_t r = 0; r < block.picture.size(); ++r) {
            const std::u32string& line = block.picture[r];
            const std::string colours = r < block.colours.size() ? block.colours[r] : "";
            for (std::size_t c = 0; c < line.size(); ++c) {
                // A space is a hole that lets earlier painting show through; a backquote paints a
                // real blank.
                if (line[c] == U' ') continue;
                const auto ch =
                    line[c] == U'`' ? std::optional<std::uint8_t>(' ') : Cp437FromUnicode(line[c]);
                if (!ch) return Fail("no CP437 form in a picture");
                std::uint8_t a = attr_;
                const char key = c < colours.size() ? colours[c] : ' ';
                int digit = 0;
                // A hex digit changes the foreground and keeps the background: attribute 1F with
                // key E gives 1E. A palette key replaces the whole attribute. Digits and A to F
                // are tested first, so a palette entry under one of them is not consulted here.
                if (key >= '0' && key <= '9')
                    digit = key - '0', a = static_cast<std::uint8_t>((a & 0xF0) | digit);
                else if (key >= 'A' && key <= 'F')
                    digit = key - 'A' + 10, a = static_cast<std::uint8_t>((a & 0xF0) | digit);
                else if (key != ' ' && key != '.') {
                    if (!palette_.count(key))
                        return Fail(std::string("colour key not in the palette: ") + key);
                    a = palette_[key];
                }
                if (!Put(row + static_cast<int>(r), col + static_cast<int>(c), *ch, a))
                    return false;
            }
        }
        return true;
    }

    // Applies f to every painted cell of a rectangle.
    template <typename F>
    bool EachCell(const int* box, F f) {
        if (!canvas_) return Fail("drawing before a screen");
        for (int r = box[0]; r <= box[2]; ++r)
            for (int c = box[1]; c <= box[3]; ++c) {
                if (r < 1 || r > kCanvasRows || c < 1 || c > kCanvasColumns)
                    return Fail("rectangle outside the screen");
                auto& cell = canvas_->cells[r - 1][c - 1];
                // Cells not yet painted stay unset, so recolouring cannot add cells to a picture.
                // The function also gets the offset from the top left corner.
                if (cell) f(*cell, r - box[0], c - box[1]);
            }
        return true;
    }

    bool Ramp(const std::vector<std::string>& t, bool byRow) {
        int box[4];
        if (!Ints(t, 1, 4, box)) return false;
        std::vector<std::uint8_t> ramp;
        for (std::size_t k = 5; k < t.size(); ++k) {
            int v = 0;
            if (!Number(t[k], v, 16) || v > 15) return Fail("ramp colours are hex digits");
            ramp.push_back(static_cast<std::uint8_t>(v));
        }
        if (ramp.empty()) return Fail("ramp without colours");
        return EachCell(box, [&](ScreenCell& cell, int dr, int dc) {
            // The last colour holds for the rest of the box: three colours over five rows give
            // steps 0, 1, 2, 2, 2.
            const std::size_t k = std::min<std::size_t>(byRow ? dr : dc, ramp.size() - 1);
            if (cell.Char != ' ')
                cell.Attr = static_cast<std::uint8_t>((cell.Attr & 0xF0) | ramp[k]);
        });
    }

    bool Command(const std::vector<SourceLine>& lines, std::size_t& i) {
        std::vector<std::string> t;
        // The result can be ignored: Execute has already split this line, and found at least one
        // word in it.
        Tokenise(lines[i].text, t);
        const std::string& op = t[0];
        int n[4];
        if (op == "screen" || op == "logo") {
            if (t.size() != 2) return Fail(op + " takes a name");
            canvases.emplace_back();
            // Adding a canvas may move the others in memory, so the pointer must be taken again
            // each time. The attribute goes back to 07, while palette and glyphs stay.
            canvas_ = &canvases.back();
            canvas_->name = t[1];
            canvas_->raw = op == "logo";
            attr_ = 0x07;
            return true;
        }
        if (op == "start" || op == "lines" || op == "clear") {
            if (!canvas_) return Fail("no screen");
            if (!Ints(t, 1, 1, n)) return false;
            if (op == "start") canvas_->startRow = n[0];
            if (op == "lines") canvas_->lines = n[0];
            if (op == "clear") canvas_->blankLead = static_cast<std::uint32_t>(n[0]);
            return true;
        }
        if (op == "attr") return t.size() == 2 ? Attr(t[1], attr_) : Fail("attr HH");
        if (op == "pal") {
            if (t.size() != 3 || t[1].size() != 1) return Fail("pal KEY HH");
            return Attr(t[2], palette_[t[1][0]]);
        }
        if (op == "fill") {
            if (!Ints(t, 1, 4, n)) return false;
            std::vector<std::uint8_t> ch{' '};
            if (t.size() > 5 && !Cp437(t[5], ch)) return false;
            if (ch.size() != 1) return Fail("fill takes one character");
            for (int r = n[0]; r <= n[2]; ++r)
                for (int c = n[1]; c <= n[3]; ++c)
                    if (!Put(r, c, ch[0], attr_)) return false;
            return true;
        }
        if (op == "frame") {
            std::vector<std::uint8_t> s;
            if (!Ints(t, 1, 4, n) || t.size() != 6 || !Cp437(t[5], s))
                return Fail("frame R1 C1 R2 C2 \"8 chars\"");
            if (s.size() != 8) return Fail("a frame takes 8 characters: TL T TR R BR B BL L");
            // Characters run clockwise from the top left, so the corners are the even indexes and
            // the sides the odd ones. The side loops stop short of the corners.
            bool ok = Put(n[0], n[1], s[0], attr_) && Put(n[0], n[3], s[2], attr_) &&
                      Put(n[2], n[3], s[4], attr_) && Put(n[2], n[1], s[6], attr_);
            for (int c = n[1] + 1; ok && c < n[3]; ++c)
                ok = Put(n[0], c, s[1], attr_) && Put(n[2], c, s[5], attr_);
            for (int r = n[0] + 1; ok && r < n[2]; ++r)
                ok = Put(r, n[3], s[3], attr_) && Put(r, n[1], s[7], attr_);
            return ok;
        }
        if (op == "text") {
            if (!Ints(t, 1, 2, n) || t.size() != 4) return Fail("text R C \"...\"");
            return Text(n[0], n[1], t[3]);
        }
        if (op == "center") {
            if (!Ints(t, 1, 3, n) || t.size() != 5) return Fail("center R C1 C2 \"...\"");
            const auto codes = DecodeUtf8(t[4]);
            if (!codes) return Fail("malformed UTF-8");
            // Length is in characters, not bytes, and an odd blank left over falls on the right.
            // Five characters in columns 1 to 80 start at 1 + 75 / 2 = 38.
            const int width = n[2] - n[1] + 1;
            const int len = static_cast<int>(codes->size());
            if (len > width) return Fail("text wider than its place");
            return Text(n[0], n[1] + (width - len) / 2, t[4]);
        }
        if (op == "ramp" || op == "hramp") return Ramp(t, op == "ramp");
        if (op == "recolour") {
            std::uint8_t a = 0;
            if (!Ints(t, 1, 4, n) || t.size() != 6 || !Attr(t[5], a))
                return Fail("recolour R1 C1 R2 C2 HH");
            return EachCell(n, [&](ScreenCell& cell, int, int) { cell.Attr = a; });
        }
        if (op == "erase") {
            if (!Ints(t, 1, 4, n)) return false;
            // The box is cut to the canvas instead of failing. Cells become unset, not blank, so
            // erasing the end of a row also shortens its picture line.
            for (int r = std::max(n[0], 1); r <= std::min(n[2], kCanvasRows); ++r)
                for (int c = std::max(n[1], 1); c <= std::min(n[3], kCanvasColumns); ++c)
                    if (canvas_) canvas_->cells[r - 1][c - 1].reset();
            return canvas_ ? true : Fail("no screen");
        }
        if (op == "art") {
            if (!Ints(t, 1, 2, n)) return false;
            Block block;
            return ReadBlock(lines, i, block) && DrawBlock(block, n[0], n[1]);
        }
        if (op == "glyph") {
            const auto codes = t.size() >= 2 ? DecodeUtf8(t[1]) : std::nullopt;
            if (!codes || codes->size() != 1) return Fail("glyph CHAR [WIDTH]");
            Block& glyph = glyphs_[(*codes)[0]];
            // Emptied first, since ReadBlock appends and a redefined glyph would otherwise keep
            // its old rows.
            glyph = Block{};
            if (t.size() > 2 && !Number(t[2], glyph.width)) return Fail("glyph width is a number");
            return ReadBlock(lines, i, glyph);
        }
        if (op == "digits") {
            if (!Ints(t, 1, 2, n) || t.size() < 4) return Fail("digits R C \"text\" [GAP]");
            int gap = 1;
            if (t.size() > 4 && !Number(t[4], gap)) return Fail("gap is a number");
            const auto codes = DecodeUtf8(t[3]);
            if (!codes) return Fail("malformed UTF-8");
            int col = n[1];
            for (char32_t c : *codes) {
                if (!glyphs_.count(c)) return Fail("no glyph for a character of " + t[3]);
                const Block& g = glyphs_[c];
                if (!DrawBlock(g, n[0], col)) return false;
                // With glyphs 3 wide and a gap of 1, a text at column 10 draws at 10, 14 and 18.
                col += g.Width() + gap;
            }
            return true;
        }
        return Fail("unknown command " + op);
    }

    bool Execute(const std::vector<SourceLine>& lines) {
        std::vector<std::string> t;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            where_ = lines[i].where;
            const std::string trimmed = Trim(lines[i].text);
            if (trimmed.empty() || trimmed[0] == '#') continue;
            if (!Tokenise(trimmed, t)) return Fail("unclosed quote");
            // Command may move i forward over the rows of an art or glyph block, so they are not
            // run as commands.
            if (!Command(lines, i)) return false;
        }
        // Otherwise a failure to open the next file would be reported at the last line of this
        // one.
        where_.clear();
        return true;
    }
};

}  // namespace

// Canvases finished before a failure are returned along with the error, so callers must check the
// error first.
ScriptResult RunArtScripts(const std::vector<std::string>& paths) {
    Runner runner;
    for (const auto& p : paths)
        if (!runner.Load(p)) break;
    return {std::move(runner.canvases), runner.error};
}

// On success error is left untouched, so it must be empty on entry for the caller to tell the
// outcomes apart.
std::vector<CellLine> CanvasLines(const Canvas& canvas, std::string& error) {
    std::vector<CellLine> lines;
    const int first = canvas.startRow - 1;
    for (int r = 0; r < kCanvasRows; ++r) {
        int last = -1;
        for (int c = 0; c < kCanvasColumns; ++c)
            if (canvas.cells[r][c]) last = c;
        const bool inside = r >= first && r < first + canvas.lines;
        if (last >= 0 && !inside) {
            error = canvas.name + ": row " + std::to_string(r + 1) +
                    " is drawn but lies outside the picture's lines";
            return {};
        }
        if (!inside) continue;
        // A line ends at its last painted cell, and a row with none gives an empty line.
        CellLine line;
        for (int c = 0; c <= last; ++c)
            line.push_back(canvas.cells[r][c].value_or(ScreenCell{' ', 0}));
        lines.push_back(std::move(line));
    }
    // Lines that run past the bottom of the canvas are added empty. With a start row of 27 and 25
    // lines, rows 27 to 50 give 24, and one more is added here.
    for (int r = canvas.lines; r > kCanvasRows - first; --r) lines.emplace_back();
    if (canvas.blankLead > 0 && !lines.empty() && !lines.front().empty()) {
        error = canvas.name + ": the first line of a picture that begins with blanks must be empty";
        return {};
    }
    return lines;
}
