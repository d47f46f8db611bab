// Bytes as spaced upper-case hex pairs ("EB 00 64"), so that a failing byte
// comparison shows where the two differ.
#pragma once

#include <string>

namespace testhex {

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace testhex
