/*
 * Wraps rich edit messages in typed calls that all go through Send, so a null window yields zeros
 * or empty results instead of a failure. Nothing is cached: each call asks the control afresh, and
 * positions count UTF-16 units from 0.
 */
#include "RichEditMessages_win32.h"

#include <algorithm>

namespace kxr::win32 {

LRESULT Send(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    return view ? SendMessageW(view, message, wParam, lParam) : 0;
}

int TextLength(HWND view) {
    GETTEXTLENGTHEX query{};
    query.flags = GTL_NUMCHARS | GTL_PRECISE;
    query.codepage = 1200; // UTF-16
    return static_cast<int>(Send(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query)));
}

std::wstring TextRange(HWND view, int from, int to) {
    if (to <= from)
        return {};
    // One extra unit holds the terminating null the control writes: 3 to 7 needs 5, and the resize
    // below leaves 4.
    std::wstring text(static_cast<std::size_t>(to - from) + 1, L'\0');
    TEXTRANGEW range{{from, to}, text.data()};
    const LRESULT copied = Send(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    // Trims to what was really copied, which is less when `to` lies past the end.
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

int LineCount(HWND view) {
    return static_cast<int>(Send(view, EM_GETLINECOUNT));
}

int LineIndex(HWND view, int line) {
    return static_cast<int>(Send(view, EM_LINEINDEX, static_cast<WPARAM>(line)));
}

int LineLength(HWND view, int firstCharacter) {
    return static_cast<int>(Send(view, EM_LINELENGTH, static_cast<WPARAM>(firstCharacter)));
}

POINTL PositionOf(HWND view, int index) {
    POINTL at{};
    // A rich edit fills the point passed in wParam, so the return value is not the position.
    Send(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), index);
    return at;
}

CHARRANGE Selection(HWND view) {
    CHARRANGE range{};
    Send(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

void Select(HWND view, int from, int to) {
    CHARRANGE range{from, to};
    Send(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

CHARFORMAT2W CharFormat(HWND view, WPARAM which) {
    CHARFORMAT2W format{};
    // The control tells the structure's version by its size, so this must precede the message.
    format.cbSize = sizeof format;
    Send(view, EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
    return format;
}

void SetCharFormat(HWND view, WPARAM which, const CHARFORMAT2W& format) {
    Send(view, EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
}

COLORREF TextColourOf(const CHARFORMAT2W& format) {
    // With the automatic effect set, crTextColor does not apply.
    return (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
}

} // namespace kxr::win32
