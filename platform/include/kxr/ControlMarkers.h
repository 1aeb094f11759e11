#pragma once

#include <string>

namespace kxr {

// How received control characters are shown in a view: every C0 control except CR, LF
// and TAB becomes its control picture (a zero byte shows as U+2400), DEL becomes U+2421,
// and a C1 control shows its code in hex between angle brackets. Other characters pass.
// A device block can hold any byte; none may vanish or cut the rest of the block off.
std::u16string MarkControlCharacters(std::u16string text);

} // namespace kxr
