#pragma once

// The rich edit control's state, read and changed through its messages: for the backend's
// TRichEdit and for the test driver that reads what the control shows.
#include <string>
#include <windows.h>

#include <richedit.h>

namespace kxr::win32 {

// A message to the control, whose window may not be there (not yet made, or gone): 0 then.
LRESULT Send(HWND view, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Characters in the control, a line break counting one (the control keeps CR alone).
int TextLength(HWND view);
// The characters from `from` up to `to`.
std::wstring TextRange(HWND view, int from, int to);
// Rows of the control, each wrapped row counting; the first character of row `line`; the
// length of the row that holds character `firstCharacter`, without its line break.
int LineCount(HWND view);
int LineIndex(HWND view, int line);
int LineLength(HWND view, int firstCharacter);
// Where character `index` is drawn, in client coordinates.
POINTL PositionOf(HWND view, int index);
CHARRANGE Selection(HWND view);
void Select(HWND view, int from, int to);
// The character format of the selection (SCF_SELECTION: at the insertion point, what is typed
// there) or of text to come (SCF_DEFAULT); and a new one for it, or for all (SCF_ALL): the
// members its dwMask names.
CHARFORMAT2W CharFormat(HWND view, WPARAM which);
void SetCharFormat(HWND view, WPARAM which, const CHARFORMAT2W& format);
// The colour text of `format` is drawn in: the system's window text colour where it is automatic.
COLORREF TextColourOf(const CHARFORMAT2W& format);

} // namespace kxr::win32
