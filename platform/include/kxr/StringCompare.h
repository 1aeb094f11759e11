#pragma once

#include <string_view>

namespace kxr {

// Compares two names as the user's locale orders them, case ignored, character by character
// (digits as characters, not numbers; a prefix first). Negative, zero or positive, like
// strcmp. Windows asks CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE); Linux asks the
// collation of the user's locale. Texts are 8-bit.
int CompareTextUserLocale(std::string_view a, std::string_view b);

} // namespace kxr
