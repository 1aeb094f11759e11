#pragma once

#include <array>

// The 38 keys of the KXR keyboard, in reading order. A key number's tens digit is its row and
// its units digit its column on the keyboard (rows 2 and 7 carry no keys).
namespace KeyGrid {

inline constexpr std::array<int, 38> kKeys = {
    13, 14, 15, 16, 17,         //
    31, 32, 34, 35, 36, 38, 39, //
    41, 42, 44, 45, 46, 48, 49, //
    51, 52, 54, 55, 56, 58, 59, //
    61, 62, 64, 65, 66, 68, 69, //
    83, 84, 85, 86, 87,         //
};

inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 8;
inline constexpr int kColumns = 9;

// Position of `key` in kKeys, or -1 when the keyboard has no such key.
constexpr int IndexOf(int key) {
    for (int i = 0; i < static_cast<int>(kKeys.size()); ++i)
        if (kKeys[i] == key)
            return i;
    return -1;
}

} // namespace KeyGrid
