#pragma once

#include <string>
#include <string_view>

namespace kxr {

// UTF-16 as UTF-8, for what goes out as text (kxr-check's report, a saved traffic record); a
// lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);

} // namespace kxr
