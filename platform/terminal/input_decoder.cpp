/*
 * Decoding is a dispatch on the first bytes: DecodeInput looks at one to three of them and hands
 * CSI, SS3, string and UTF-8 input to a decoder of its own. That decoder finds where the sequence
 * ends and answers with a status and a length, which tells the caller how much to take off the
 * front before calling again. No state is kept between calls: after NeedMore the same bytes are
 * offered again with more behind them, or with escTimedOut set when nothing came. A reply is a
 * view into the caller's bytes, so it must be used before that buffer changes.
 */
#include "platform/terminal/input_decoder.h"

#include <optional>

#include "platform/glyphs/cp437.h"

namespace pc::term {
namespace {

// Longer than any key or mouse report; a reply may be longer. Past the
// first, a sequence is dropped whole; past the second, it is given up.
constexpr std::size_t kMaxSequence = 64;
constexpr std::size_t kMaxReply = 1024;
constexpr char kEsc = '\x1b';

// The length is 0 because nothing may be taken yet: the caller keeps the bytes.
DecodeResult NeedMore() { return DecodeResult{DecodeStatus::NeedMore, 0, {}}; }
// The length must be above 0, or the caller would meet the same bytes again.
DecodeResult Reject(std::size_t length) { return DecodeResult{DecodeStatus::Rejected, length, {}}; }
DecodeResult Accept(std::size_t length, const InputEvent& event) {
    return DecodeResult{DecodeStatus::Accepted, length, event};
}
// An unfinished sequence: wait for the rest, or drop it once nothing more comes.
DecodeResult Unfinished(std::string_view bytes, bool escTimedOut) {
    // The whole rest goes at once: ESC [ 1 ; followed by silence drops 4 bytes, so the digit is
    // not read as a typed key.
    return escTimedOut ? Reject(bytes.size()) : NeedMore();
}

// A key the PC has no code for arrives as nullopt. It is rejected with its full length, so that
// its bytes are not read as other keys.
DecodeResult AcceptKey(std::size_t length, std::optional<KeyEvent> key, bool press = true,
                       std::uint8_t baseScan = 0, Modifier mods = Modifier::None) {
    if (!key) return Reject(length);
    InputEvent event;
    event.key = *key;
    event.key.press = press;
    event.baseScan = baseScan;
    event.mods = mods;
    return Accept(length, event);
}

// The scan code is used twice: KeyForExtended makes the key for these modifiers from it, while
// baseScan keeps the plain code, so Ctrl+Left can still be told to be Left.
DecodeResult AcceptExtended(std::size_t length, std::uint8_t scanCode, Modifier mods,
                            bool press = true) {
    return AcceptKey(length, KeyForExtended(scanCode, mods), press, scanCode, mods);
}

// The modifier parameter of xterm and kitty: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta ...).
Modifier ModsFromParam(int param) {
    // A missing or zero parameter means no modifiers. 6 gives bits 5, which is Shift and Ctrl.
    const int bits = param > 1 ? param - 1 : 0;
    Modifier mods = Modifier::None;
    if (bits & 1) mods = mods | Modifier::Shift;
    // Meta is 8 in xterm's numbering and 32 in kitty's, and both count as Alt. Caps Lock (64) is
    // left out here; KittyKey reads it from the parameter itself.
    if (bits & (2 | 8 | 32)) mods = mods | Modifier::Alt;
    if (bits & 4) mods = mods | Modifier::Ctrl;
    return mods;
}

// CSI parameters: fields split by ';', sub-fields by ':'.
struct Params {
    // A view without prefix and final byte: "1;5:3" for ESC [ 1 ; 5 : 3 A.
    std::string_view text;

    // In "97:65;2" field 0 is "97:65" and field 1 is "2". Field 2 comes back empty, just as a
    // blank field does, so callers cannot tell the two apart.
    std::string_view Field(int index) const {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) {
            const std::size_t semi = text.find(';', start);
            if (semi == std::string_view::npos) return {};
            start = semi + 1;
        }
        const std::size_t end = text.find(';', start);
        return text.substr(start,
                           end == std::string_view::npos ? text.size() - start : end - start);
    }
    // A number, or fallback when the field or sub-field is empty or missing.
    int Get(int field, int sub = 0, int fallback = 0) const {
        std::string_view f = Field(field);
        for (int i = 0; i < sub; ++i) {
            const std::size_t colon = f.find(':');
            if (colon == std::string_view::npos) return fallback;
            f = f.substr(colon + 1);
        }
        // Without a further colon find gives npos, and substr keeps all that is left.
        f = f.substr(0, f.find(':'));
        if (f.empty()) return fallback;
        int value = 0;
        for (const char c : f) {
            // The bound is tested before the multiplication, so the value never passes 100,000,009
            // and cannot overflow an int. A number too long for this counts as missing.
            if (c < '0' || c > '9' || value > 10'000'000) return fallback;
            value = value * 10 + (c - '0');
        }
        return value;
    }
    Modifier Mods() const { return ModsFromParam(Get(1, 0, 1)); }
    // kitty event type: 1 press, 2 repeat, 3 release.
    bool Press() const { return Get(1, 1, 1) != 3; }
};

// Home and End have two numbers each because terminals differ in which they send. The gaps, such
// as 16 and 22, are no keys.
std::optional<std::uint8_t> ScanForTilde(int number) {
    switch (number) {
        case 1:
        case 7:
            return scan::Home;
        case 2:
            return scan::Ins;
        case 3:
            return scan::Del;
        case 4:
        case 8:
            return scan::End;
        case 5:
            return scan::PgUp;
        case 6:
            return scan::PgDn;
        case 11:
            return scan::F1;
        case 12:
            return scan::F2;
        case 13:
            return scan::F3;
        case 14:
            return scan::F4;
        case 15:
            return scan::F5;
        case 17:
            return scan::F6;
        case 18:
            return scan::F7;
        case 19:
            return scan::F8;
        case 20:
            return scan::F9;
        case 21:
            return scan::F10;
        case 23:
            return scan::F11;
        case 24:
            return scan::F12;
        default:
            return std::nullopt;
    }
}

// Shared by the CSI and SS3 forms: ESC [ A and ESC O A are both Up. R also ends a cursor position
// answer, which Csi must sort out before it asks here.
std::optional<std::uint8_t> ScanForLetter(char final) {
    switch (final) {
        case 'A':
            return scan::Up;
        case 'B':
            return scan::Down;
        case 'C':
            return scan::Right;
        case 'D':
            return scan::Left;
        case 'H':
            return scan::Home;
        case 'F':
            return scan::End;
        case 'P':
            return scan::F1;
        case 'Q':
            return scan::F2;
        case 'R':
            return scan::F3;
        case 'S':
            return scan::F4;
        default:
            return std::nullopt;
    }
}

// A search from the low end, so the lowest matching code wins. Codes 0 and 255 are not searched.
std::optional<std::uint8_t> Cp437ForUtf8(std::string_view utf8) {
    for (int code = 1; code < 255; ++code)
        if (kCp437[static_cast<std::size_t>(code)] == utf8) return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

// U+00E9 becomes C3 A9. Three bytes are the most it makes: from 0x10000 up the result is empty.
std::string EncodeUtf8(int codepoint) {
    std::string out;
    if (codepoint < 0x80) {
        out.push_back(static_cast<char>(codepoint));
    } else if (codepoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codepoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    } else if (codepoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codepoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    }
    return out;
}

// Keys of the kitty protocol's private range that a PC keyboard has.
std::optional<KeyEvent> KittyModifierKey(int codepoint) {
    switch (codepoint) {
        case 57441:
            return KeyEvent{scan::LeftShift, 0, true};
        case 57447:
            return KeyEvent{scan::RightShift, 0, true};
        case 57442:
        case 57448:
            return KeyEvent{scan::LeftCtrl, 0, true};
        case 57443:
        case 57449:
            return KeyEvent{scan::LeftAlt, 0, true};
        case 57358:
            return KeyEvent{scan::CapsLock, 0, true};
        default:
            return std::nullopt;
    }
}

// CSI code[:shifted] ; mods[:event] u
DecodeResult KittyKey(std::size_t length, const Params& params) {
    // The protocol reports the unshifted key, so Shift and Caps Lock have to be applied here. The
    // shifted code is optional and stays -1 when the terminal does not send it.
    const int code = params.Get(0, 0, -1);
    const int shifted = params.Get(0, 1, -1);
    const Modifier mods = params.Mods();
    const int modBits = params.Get(1, 0, 1) - 1;
    const bool press = params.Press();
    const bool shift = Has(mods, Modifier::Shift), ctrl = Has(mods, Modifier::Ctrl),
               alt = Has(mods, Modifier::Alt);
    if (const auto modifier = KittyModifierKey(code)) return AcceptKey(length, modifier, press);
    // Keypad digits, whatever the modifiers: 57404 is '5'.
    if (code >= 57399 && code <= 57408)
        return AcceptKey(length, KeyForChar(static_cast<std::uint8_t>('0' + code - 57399)), press);
    switch (code) {
        case 27:
            return AcceptKey(length, KeyForChar(27), press);
        case 13:
        case 57414:
            // Alt is tested before Ctrl, so Ctrl+Alt+Enter counts as Alt+Enter. 57414 is the
            // keypad's Enter.
            if (alt) return AcceptExtended(length, scan::Enter, Modifier::Alt, press);
            return AcceptKey(length, KeyForChar(ctrl ? 10 : 13), press);
        case 9:
            if (mods != Modifier::None) return AcceptExtended(length, scan::Tab, mods, press);
            return AcceptKey(length, KeyForChar(9), press);
        case 127:
            // The protocol calls Backspace 127, but a PC gives 8 for it and keeps 127 for
            // Ctrl+Backspace.
            return AcceptKey(length, KeyForChar(ctrl ? 127 : 8), press);
        default:
            break;
    }
    if (code >= 32 && code < 127) {
        const auto c = static_cast<std::uint8_t>(code);
        // Alt goes before Ctrl and Shift, and the lookup gets the unshifted character.
        if (alt) return AcceptKey(length, KeyForAltChar(c), press);
        // Ctrl+\ and Ctrl+] are control characters too (FS, GS), as the PC gives them.
        if (ctrl && ((c >= 'a' && c <= 'z') || c == '[' || c == '\\' || c == ']'))
            return AcceptKey(length, KeyForChar(static_cast<std::uint8_t>(c & 0x1F)), press);
        // Ctrl with a key not picked out by now, such as Ctrl+1, goes on below as the plain
        // character.
        if (ctrl && c == ' ') return AcceptKey(length, KeyForChar(0), press);
        int ch = code;
        if (shift && shifted > 0) ch = shifted;
        const bool capsLock = (modBits & 64) != 0;
        // Shift and Caps Lock cancel each other. For code 97 without a shifted code, either one
        // alone gives 65 and both together give 97. Where the terminal sent 65 as the shifted
        // code, ch is a capital already, and the second branch lowers it if Caps Lock is on.
        if (ch >= 'a' && ch <= 'z' && (capsLock != (shift && shifted <= 0)))
            ch -= 32;
        else if (ch >= 'A' && ch <= 'Z' && capsLock && shift)
            ch += 32;
        if (ch < 32 || ch >= 127) return AcceptKey(length, std::nullopt);
        return AcceptKey(length, KeyForChar(static_cast<std::uint8_t>(ch)), press);
    }
    // Code 233 is encoded as C3 A9 and found as character 130 of the code page. Private-range keys
    // without a case above come here too, and are rejected if the page has no such character.
    if (code >= 128) {
        const int ch = shift && shifted > 0 ? shifted : code;
        const auto cp = Cp437ForUtf8(EncodeUtf8(ch));
        return AcceptKey(length, cp ? KeyForChar(*cp) : std::nullopt, press);
    }
    // Left over are a missing code (-1) and control codes without a case of their own.
    return Reject(length);
}

// Pre: bytes start with ESC [ and hold the whole sequence up to its final byte.
DecodeResult Csi(std::string_view seq, char prefix, const Params& params, char final) {
    const std::size_t length = seq.size();
    // An SGR mouse report, button ; column ; row, where M is a press and m a release. Missing
    // numbers become -1 and fail the range test below.
    if (prefix == '<') {
        if (final != 'M' && final != 'm') return Reject(length);
        const int b = params.Get(0, 0, -1);
        const int column = params.Get(1, 0, -1), row = params.Get(2, 0, -1);
        if (b < 0 || column < 1 || row < 1) return Reject(length);
        InputEvent event;
        event.type = InputType::Mouse;
        // The low two bits are the button, 64 marks the wheel and 32 motion: 65 is wheel down, and
        // 35 is motion with no button held. The modifier bits 4, 8 and 16 are dropped.
        event.mouse.button = (b & 64) != 0 ? 64 + (b & 3) : (b & 3);
        event.mouse.motion = (b & 32) != 0;
        event.mouse.press = final == 'M';
        event.mouse.column = column;
        event.mouse.row = row;
        return Accept(length, event);
    }
    if (prefix != 0 || final == 'I' || final == 'O' || (final == 'R' && params.Get(0, 0, 1) != 1)) {
        InputEvent event;
        event.type = InputType::Reply;
        event.reply = seq;
        return Accept(length, event);
    }
    if (final == '~') {
        const int number = params.Get(0, 0, -1);
        // Only the brackets are events: the pasted text between them is decoded like typed input,
        // and the caller has to remember that a paste is on.
        if (number == 200 || number == 201) {
            InputEvent event;
            event.type = number == 200 ? InputType::PasteBegin : InputType::PasteEnd;
            return Accept(length, event);
        }
        if (const auto s = ScanForTilde(number))
            return AcceptExtended(length, *s, params.Mods(), params.Press());
        return Reject(length);
    }
    // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift after the number of the key.
    if (final == '$' || final == '^' || final == '@') {
        const auto s = ScanForTilde(params.Get(0, 0, -1));
        if (!s) return Reject(length);
        const Modifier mods = final == '$'   ? Modifier::Shift
                              : final == '^' ? Modifier::Ctrl
                                             : Modifier::Ctrl | Modifier::Shift;
        return AcceptExtended(length, *s, mods);
    }
    if (final >= 'a' && final <= 'd') {  // rxvt Shift+arrows
        // In the order of the final letters: c is index 2, Right.
        constexpr std::uint8_t kArrows[] = {scan::Up, scan::Down, scan::Right, scan::Left};
        return AcceptExtended(length, kArrows[final - 'a'], Modifier::Shift);
    }
    if (final == 'Z') return AcceptExtended(length, scan::Tab, Modifier::Shift);
    if (final == 'u') {
        // KittyKey returns from many places, so the mark is set once here for all of them.
        DecodeResult key = KittyKey(length, params);
        key.event.kitty = true;
        return key;
    }
    // ESC [ 1 ; 5 : 3 C ends here as Right with Ctrl, released.
    if (const auto s = ScanForLetter(final))
        return AcceptExtended(length, *s, params.Mods(), params.Press());
    return Reject(length);
}

// Finds the extent of the sequence, and Csi gives it its meaning: an optional prefix, parameters
// (0x30-0x3F), intermediates (0x20-0x2F) and one final byte (0x40-0x7E).
DecodeResult DecodeCsi(std::string_view bytes, bool escTimedOut) {
    std::size_t i = 2;
    if (bytes.size() <= i) return Unfinished(bytes, escTimedOut);
    if (bytes[i] == '[') {  // Linux console F1-F5: ESC [ [ A .. E
        // This form needs its own test before the general scan, since [ is itself a valid final
        // byte: the scan would stop there and leave the letter to be read as a typed key.
        if (bytes.size() <= 3) return Unfinished(bytes, escTimedOut);
        if (bytes[3] < 'A' || bytes[3] > 'E') return Reject(4);
        return AcceptExtended(4, static_cast<std::uint8_t>(scan::F1 + (bytes[3] - 'A')),
                              Modifier::None);
    }
    char prefix = 0;
    // The prefix characters lie in the parameter range, so they must be taken off before the
    // parameters are scanned.
    if (bytes[i] == '<' || bytes[i] == '=' || bytes[i] == '>' || bytes[i] == '?')
        prefix = bytes[i++];
    const std::size_t paramsStart = i;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    // Noted before the intermediates are passed over, so ESC [ ? 2026 ; 2 $ y hands on "2026;2"
    // without the $.
    const std::size_t paramsEnd = i;
    // rxvt's Shift forms end in '$', which is otherwise an intermediate.
    if (prefix == 0 && i < bytes.size() && bytes[i] == '$' &&
        (i + 1 == bytes.size() || bytes[i + 1] < 0x40))
        return Csi(bytes.substr(0, i + 1), prefix,
                   Params{bytes.substr(paramsStart, paramsEnd - paramsStart)}, '$');
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    // No final byte yet. Beyond kMaxReply the wait ends even if bytes keep coming, so an endless
    // sequence cannot block the input.
    if (i >= bytes.size()) return i >= kMaxReply ? Reject(i) : Unfinished(bytes, escTimedOut);
    const char final = bytes[i];
    // For ESC [ 1 ESC three bytes go, and the second ESC can start a new sequence. Bytes from 0x80
    // up fail this test whether char is signed or not.
    if (final < 0x40 || final > 0x7E) return Reject(i);  // broken: keep the byte that broke it
    ++i;
    if (i > kMaxSequence) return Reject(i);
    if (final == 'M' && prefix == 0 && paramsEnd == paramsStart) {  // X10 mouse: three bytes follow
        if (bytes.size() < i + 3) return Unfinished(bytes, escTimedOut);
        // The three bytes can look like any key, so they are dropped along with the header: mouse
        // events come from the SGR form alone.
        return Reject(i + 3);
    }
    return Csi(bytes.substr(0, i), prefix,
               Params{bytes.substr(paramsStart, paramsEnd - paramsStart)}, final);
}

DecodeResult DecodeSs3(std::string_view bytes, bool escTimedOut) {
    if (bytes.size() < 3) {
        if (!escTimedOut) return NeedMore();
        // ESC O with nothing after it can only be told from the start of a key sequence by the
        // timeout; then it is Alt+O.
        return AcceptKey(2, KeyForAltChar('O'));
    }
    std::size_t i = 2;
    int modParam = 1;
    if (bytes[i] >= '2' && bytes[i] <= '9') {  // old xterm: ESC O 2 P is Shift+F1
        modParam = bytes[i] - '0';
        if (bytes.size() < 4) return Unfinished(bytes, escTimedOut);
        ++i;
    }
    const char final = bytes[i];
    const std::size_t length = i + 1;
    if (const auto s = ScanForLetter(final))
        return AcceptExtended(length, *s, ModsFromParam(modParam));
    if (final >= 'a' && final <= 'd') {  // rxvt Ctrl+arrows
        constexpr std::uint8_t kArrows[] = {scan::Up, scan::Down, scan::Right, scan::Left};
        return AcceptExtended(length, kArrows[final - 'a'], Modifier::Ctrl);
    }
    // Application keypad keys send their character plus 0x40: M (0x4D) is 13, u (0x75) is '5', and
    // j (0x6A) is '*'.
    if (final == 'M') return AcceptKey(length, KeyForChar(13));
    if (final >= 'p' && final <= 'y')
        return AcceptKey(length, KeyForChar(static_cast<std::uint8_t>('0' + final - 'p')));
    switch (final) {
        case 'j':
            return AcceptKey(length, KeyForChar('*'));
        case 'k':
            return AcceptKey(length, KeyForChar('+'));
        case 'm':
            return AcceptKey(length, KeyForChar('-'));
        case 'n':
            return AcceptKey(length, KeyForChar('.'));
        case 'o':
            return AcceptKey(length, KeyForChar('/'));
        default:
            return Reject(length);
    }
}

// The view keeps the introducer and the terminator that was taken, so a reader of the reply must
// allow for both.
DecodeResult AcceptString(std::string_view bytes, std::size_t length) {
    InputEvent event;
    event.type = InputType::Reply;
    event.reply = bytes.substr(0, length);
    return Accept(length, event);
}

// DCS, OSC and APC strings, ended by ST (ESC \) or, for OSC, BEL. An ESC
// that is not ST ends the string too, as in xterm: urxvt ends its answers
// with a bare ESC, which the next answer's ESC follows; any other ESC starts
// the next sequence.
DecodeResult DecodeString(std::string_view bytes, bool escTimedOut) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        // The kind of string is not looked at, so BEL ends DCS and APC strings here as well.
        if (bytes[i] == '\a') return AcceptString(bytes, i + 1);
        if (bytes[i] == kEsc) {
            // A last ESC may be the first half of ST or the whole ending, and only more bytes or
            // the timeout can tell.
            if (i + 1 == bytes.size()) return escTimedOut ? AcceptString(bytes, i + 1) : NeedMore();
            if (bytes[i + 1] == '\\') return AcceptString(bytes, i + 2);
            // ESC ] x ESC ESC gives length 4, while ESC ] x ESC [ A gives 3 and leaves ESC [ A to
            // be decoded next.
            return AcceptString(bytes, bytes[i + 1] == kEsc ? i + 1 : i);
        }
        // Giving up drops what was scanned so far; the bytes from here on are decoded as new
        // input.
        if (i >= kMaxReply) return Reject(i);
    }
    return Unfinished(bytes, escTimedOut);
}

DecodeResult DecodeUtf8(std::string_view bytes, bool escTimedOut) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    // A continuation byte (0x80-0xBF) cannot start a character and gets 0.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8) return Reject(1);
    // Tested before asking for more, so a broken character is not waited on: C3 41 drops only C3,
    // and the A is read next.
    for (std::size_t i = 1; i < length && i < bytes.size(); ++i)
        if ((static_cast<std::uint8_t>(bytes[i]) & 0xC0) != 0x80) return Reject(i);
    if (bytes.size() < length) return escTimedOut ? Reject(bytes.size()) : NeedMore();
    const auto code = Cp437ForUtf8(bytes.substr(0, length));
    return AcceptKey(length, code ? KeyForChar(*code) : std::nullopt);
}

}  // namespace

DecodeResult DecodeInput(std::string_view bytes, bool escTimedOut) {
    if (bytes.empty()) return NeedMore();
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    // Terminals differ in which of the two they send for Backspace. Both become 8, so Ctrl+H is
    // Backspace too.
    if (first == 0x7F || first == 0x08) return AcceptKey(1, KeyForChar(8));
    if (first >= 0x80) return DecodeUtf8(bytes, escTimedOut);
    if (first != 0x1B) return AcceptKey(1, KeyForChar(first));
    if (bytes.size() == 1) return escTimedOut ? AcceptKey(1, KeyForChar(27)) : NeedMore();
    const char second = bytes[1];
    // ESC [, ESC ] and ESC _ are always taken as the start of a sequence. ESC O and ESC P can also
    // be Alt+O and Alt+P, which what follows decides.
    if (second == '[') return DecodeCsi(bytes, escTimedOut);
    if (second == 'O') return DecodeSs3(bytes, escTimedOut);
    if (second == ']' || second == '_') return DecodeString(bytes, escTimedOut);
    if (second == 'P') {
        if (bytes.size() < 3) return escTimedOut ? AcceptKey(2, KeyForAltChar('P')) : NeedMore();
        // A DCS string goes on with one of these characters. Before anything else, ESC P was
        // Alt+P, and the third byte is left for the next call.
        const std::string_view dcsStarts = "0123456789>!+$=|";
        if (dcsStarts.find(bytes[2]) != std::string_view::npos)
            return DecodeString(bytes, escTimedOut);
        return AcceptKey(2, KeyForAltChar('P'));
    }
    // Only the first ESC is taken, as the second may open a sequence: ESC ESC [ A gives Esc and
    // then Up.
    if (second == kEsc) return AcceptKey(1, KeyForChar(27));
    // Enter and Tab with Alt are extended keys with scan codes, so they must be caught before the
    // Alt+character case below.
    if (second == '\r') return AcceptExtended(2, scan::Enter, Modifier::Alt);
    if (second == '\t') return AcceptExtended(2, scan::Tab, Modifier::Alt);
    return AcceptKey(2, KeyForAltChar(static_cast<std::uint8_t>(second)), true, 0, Modifier::Alt);
}

}  // namespace pc::term
