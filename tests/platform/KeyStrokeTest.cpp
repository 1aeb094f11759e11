/*
 * Checks which character code a key stroke types, given the key, its characters and the Ctrl and
 * Alt states. Char and Named build the strokes, and KeyPressChar must return the row's number, or
 * -1 where nothing is typed.
 */
#include <kxr/KeyStroke.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

struct KeyCase {
    const char* what;
    KeyStroke stroke;
    int typed; // -1: nothing
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what;
}

// `typed` is what the key types with Shift and the other modifiers held.
KeyStroke Char(char32_t base, char32_t typed, bool ctrl = false, bool alt = false) {
    return {KeyStroke::Key::Character, base, typed, ctrl, alt};
}
// Leaves both characters at 0, so the result can come only from the key and its modifiers.
KeyStroke Named(KeyStroke::Key key, bool ctrl = false, bool alt = false) {
    return {key, 0, 0, ctrl, alt};
}

class KeyStrokeTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyStrokeTable, TypesWhatTheKeyboardLayerOfTheConsolesSystemTypes) {
    EXPECT_EQ(GetParam().stroke.KeyPressChar(), GetParam().typed);
}

using K = KeyStroke::Key;
// Ctrl with a letter counts from the base character: "Z" is 90, less 64 gives 26, even though the
// typed character is 0. Ctrl+1 has no such code and types nothing. Alt alone also types nothing,
// but Ctrl and Alt together are AltGr, where the typed character counts again.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStrokeTable,
    testing::Values(
        KeyCase{"a", Char(U'A', U'a'), 'a'}, KeyCase{"shift a", Char(U'A', U'A'), 'A'},
        KeyCase{"]", Char(U']', U']'), ']'}, KeyCase{"e acute", Char(0xC9, 0xE9), 0xE9},
        KeyCase{"a character outside the code page", Char(0, 0x4E2D), '?'},
        KeyCase{"Enter", Named(K::Enter), 13},
        KeyCase{"Ctrl+Enter: a line feed", Named(K::Enter, true), 10},
        KeyCase{"Alt+Enter: nothing", Named(K::Enter, false, true), -1},
        KeyCase{"Escape", Named(K::Escape), 27}, KeyCase{"Backspace", Named(K::Backspace), 8},
        KeyCase{"Ctrl+Backspace", Named(K::Backspace, true), 127}, KeyCase{"Tab", Named(K::Tab), 9},
        KeyCase{"Alt+]: nothing", Char(U']', U']', false, true), -1},
        KeyCase{"Alt+a: nothing", Char(U'A', U'a', false, true), -1},
        KeyCase{"Ctrl+A", Char(U'A', 1, true), 1}, KeyCase{"Ctrl+Z", Char(U'Z', 0, true), 26},
        KeyCase{"Ctrl+[", Char(U'[', 0, true), 27}, KeyCase{"Ctrl+\\", Char(U'\\', 0, true), 28},
        KeyCase{"Ctrl+]", Char(U']', 0, true), 29},
        KeyCase{"Ctrl+1: nothing", Char(U'1', U'1', true), -1},
        KeyCase{"AltGr+8 types what the layout gives", Char(U'8', U'[', true, true), '['},
        KeyCase{"a key that types nothing", Char(0, 0), -1}));

} // namespace
