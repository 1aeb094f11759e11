#pragma once

// What a one-line box does with the keys its handlers let through, the same on every backend:
// what a key does, and the run of characters typed faster than the box takes them. A backend
// turns its keyboard's events into calls of these and does what they decide.
#include <string>

namespace kxr::detail {

// What a key does in a one-line box once the form's key preview and the box's own handler have
// let it through.
enum class BoxKey {
    Text,      // its character goes into the box as text
    SelectAll, // Ctrl+A: the whole text is selected, as in every one-line box of today's systems
    Nothing,   // Alt with a character key (a menu key), or Ctrl+A's own character (1)
    Control,   // anything else (Backspace, Enter, Ctrl+V, a key that types nothing): the box's own
};

// Whether `c` goes into a box as text: no control character.
bool Printable(char32_t c);

// What the key does: `typed` is the character it types after the handlers (0 when none),
// `letterA` whether it is the A key. AltGr (Ctrl and Alt together) types what the layout gives.
BoxKey BoxKeyOf(char32_t typed, bool ctrl, bool alt, bool letterA);

// The characters typed into a box and not yet in it. A burst (from a scanner, a program that
// types, keys typed ahead while the program waits for a reply) goes in as one insertion: a
// system's one-line box lays its whole line out again for every insertion, so n characters put
// in one by one cost n times the line, the square of its length. The order stays the user's:
// anything else that reaches the box (a key that is not Text, a click, the focus leaving, the
// program reading or setting its text) comes only after the run is in (Take, then insert).
class TypedRun {
public:
    void Add(char16_t c) { run_.push_back(c); }
    bool Empty() const { return run_.empty(); }
    // The run, to go into the box now (replacing the selection, as typing does); empty after.
    std::u16string Take();

private:
    std::u16string run_;
};

} // namespace kxr::detail
