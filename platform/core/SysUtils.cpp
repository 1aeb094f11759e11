/*
 * Converts between int and text, reading decimal or hexadecimal and writing decimal; text that is
 * no whole number within int's range raises EConvertError.
 */
#include <kxr/Exceptions.h>
#include <kxr/SysUtils.h>

#include <cstdint>
#include <limits>

namespace kxr {

namespace {

[[noreturn]] void Refuse(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int StrToInt(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    int base = 10;
    // A sign rules out a hex prefix: in "-$10" the base stays 10 and the "$" is refused as a
    // digit.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text, spaces alone, and a lone sign or prefix such as "0x".
    if (i == n)
        Refuse(text);

    // Accumulated as a magnitude; the negative side reaches one further than the positive.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        int digit = base == 16                           ? HexDigit(text[i])
                    : (text[i] >= '0' && text[i] <= '9') ? text[i] - '0'
                                                         : -1;
        // Only leading spaces are skipped, so a trailing one ends here.
        if (digit < 0)
            Refuse(text);
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit value cannot overflow. "$FFFFFFFF" is refused
        // at its eighth digit, not wrapped to -1.
        if (value > limit)
            Refuse(text);
    }
    // Negated in 64 bits because the magnitude of "-2147483648" does not fit an int.
    if (negative)
        return static_cast<int>(-static_cast<std::int64_t>(value));
    return static_cast<int>(value);
}

std::string IntToStr(int value) {
    return std::to_string(value);
}

} // namespace kxr
