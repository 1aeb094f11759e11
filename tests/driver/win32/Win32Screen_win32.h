#pragma once

// What the screen shows, read back from the windows with their own messages (a rich edit's
// text, colours and rows through the rich edit's messages), in the layout's pixels and as plain
// RGB colours.
#include "UiDriver.h"

#include <string>
#include <vector>
#include <windows.h>

namespace screen {

// What a system colour (clBtnFace and the like) is in the current colour scheme.
kxr::TColor SystemColour(kxr::TColor colour);
// The caption of a label, button or edit box as shown.
std::u16string ShownCaption(HWND window);

// A rich edit's text, line breaks as "\n"; the colour of each character (line breaks left out);
// where character `column` of displayed line `line` is drawn; how far it has scrolled down and
// how high its whole text is; whether it shows a scroll bar.
std::u16string ShownText(HWND window);
std::vector<kxr::TColor> ShownColours(HWND window);
Rect CharacterRect(HWND window, int line, int column);
int ScrollOffset(HWND window);
int TextHeight(HWND window);
bool ShowsScrollBars(HWND window);

// The window's client area in its own coordinates.
Rect ClientRect(HWND window);
// The cursor the control sets as the mouse moves over its client area.
kxr::TCursor ShownCursor(HWND window);

// The font the control draws with; whether it has a glyph for every character of `text`; how
// wide `text` is drawn in it.
ShownFont FontOf(HWND window);
bool FontHasGlyphs(HWND window, const std::u16string& text);
int TextWidth(HWND window, const std::u16string& text);

// The text and background colours the control is drawn in.
kxr::TColor TextColour(HWND window);
kxr::TColor BackgroundColour(HWND window);

// A form's outer frame on the screen, the (primary) screen, and the name the task bar shows for
// the form's window.
Rect FrameOnScreen(HWND window);
Rect Screen();
std::string TaskBarName(HWND window);

} // namespace screen
