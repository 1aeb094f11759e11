#pragma once

#include <string>

namespace kxr {

// How received control characters are shown: each as its name between the angle brackets
// U+27E8 and U+27E9 ("⟨ESC⟩", "⟨NUL⟩", "⟨DEL⟩"), a C1 control as its code ("⟨81⟩"). Those
// brackets are in no ANSI code page, so a marker can never be mistaken for received text, and
// the fonts the views use have them. A device block can hold any byte; none may vanish or cut
// the rest of the block off. In a multi-line view CR, LF and TAB keep their effect; on one
// line (a label) they are marked too.
enum class LineBreaks { Keep, Mark };
std::u16string MarkControlCharacters(std::u16string text, LineBreaks lineBreaks);

} // namespace kxr
