#pragma once

#include <string>

namespace kxr {

// The run-time library's integer conversions. StrToInt accepts leading blanks, then either a
// sign with decimal digits, a hexadecimal prefix ("$", "x", "X", "0x", "0X") with hex digits,
// or plain decimal digits, up to the end of the text; anything else, and a value that does not
// fit in 32 bits, raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

std::string IntToStr(int value);

} // namespace kxr
