#pragma once
// Turns the bytes a terminal sends into keys, mouse reports, paste brackets
// and answers to our queries. Pure: the caller owns the bytes and the clock.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/keys.h"

namespace pc::term {

enum class InputType : std::uint8_t { Key, Mouse, PasteBegin, PasteEnd, Reply };

struct MouseReport {
    int button = 0;  // 0 left, 1 middle, 2 right, 3 none (motion), 64/65 wheel up/down
    bool press = true;
    bool motion = false;
    int column = 1, row = 1;  // terminal cell, 1-based
};

struct InputEvent {
    InputType type = InputType::Key;
    KeyEvent key;                    // what the BIOS would have seen
    std::uint8_t baseScan = 0;       // an extended key's unmodified scan code, else 0
    Modifier mods = Modifier::None;  // modifiers as the terminal reported them
    bool kitty = false;              // from the kitty keyboard protocol (real releases)
    MouseReport mouse;
    std::string_view reply;  // InputType::Reply: the whole sequence
};

enum class DecodeStatus : std::uint8_t { Accepted, Rejected, NeedMore };

struct DecodeResult {
    DecodeStatus status = DecodeStatus::NeedMore;
    std::size_t length = 0;  // bytes taken (Accepted) or to drop (Rejected)
    InputEvent event;
};

// Decodes the first event in bytes. escTimedOut: no further byte came within
// the Esc timeout, so a lone Esc is the key and an unfinished sequence is broken.
DecodeResult DecodeInput(std::string_view bytes, bool escTimedOut);

}  // namespace pc::term
