#pragma once
// Small text steps that DOS names, command tails and the program's own keys
// and music strings all take the same way.
#include <string>
#include <string_view>
#include <vector>

// The capital of an ASCII letter; every other byte as it is (DOS folds no
// other letters).
template <typename Byte>
constexpr Byte UpperAscii(Byte c) {
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 'a' + 'A') : c;
}

// The non-empty runs of text between any of the separators.
inline std::vector<std::string> SplitOn(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}
