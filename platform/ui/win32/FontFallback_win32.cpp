#include "FontFallback_win32.h"

#include "Dpi_win32.h"
#include "SystemError_win32.h"

#include <kxr/CodePage.h>

#include <cwchar>
#include <initializer_list>

namespace kxr::win32 {

namespace {

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Whether a family of exactly this name is installed; a name that the system only substitutes
// (as Wine does for every Windows font it lacks) does not count.
bool Installed(const std::wstring& family) {
    if (family.empty() || family.size() >= LF_FACESIZE)
        return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        ThrowLastError("GetDC", "the installed fonts");
    EnumFontFamiliesExW(screen, &wanted, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// Stand-ins close in width to the Windows fonts come first, so that texts laid out for those
// fonts still fit where the layout puts them; with none of them, the system's own font of the
// kind.
std::wstring StandIn(bool fixedPitch) {
    static const std::initializer_list<const wchar_t*> fixed = {
        L"Courier New", L"DejaVu Sans Mono", L"Liberation Mono", L"Nimbus Mono PS"};
    static const std::initializer_list<const wchar_t*> sansSerif = {
        L"Microsoft Sans Serif", L"Liberation Sans", L"Arimo", L"DejaVu Sans Condensed"};
    for (const wchar_t* family : fixedPitch ? fixed : sansSerif) {
        if (Installed(family))
            return family;
    }
    return {};
}

// Rows of `font` in pixels.
int RowHeight(const LOGFONTW& font) {
    HDC screen = GetDC(nullptr);
    if (!screen)
        ThrowLastError("GetDC", "a font's rows");
    HFONT created = CreateFontIndirectW(&font);
    if (!created) {
        const DWORD error = GetLastError();
        ReleaseDC(nullptr, screen);
        throw SystemError("CreateFontIndirectW for a font's rows", error);
    }
    HGDIOBJ old = SelectObject(screen, created);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    DeleteObject(created);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

} // namespace

LOGFONTW FontWithFallback(const std::string& family, int pixelHeight) {
    const int height = ToDevice(pixelHeight);
    LOGFONTW font{};
    font.lfHeight = -height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const std::u16string name16 = AnsiToUnicode(family);
    const std::wstring name(name16.begin(), name16.end());
    if (Installed(name)) {
        wcsncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        return font;
    }
    const bool fixedPitch = family == "Lucida Console";
    font.lfPitchAndFamily = fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    wcsncpy(font.lfFaceName, StandIn(fixedPitch).c_str(), LF_FACESIZE - 1);
    if (fixedPitch) {
        while (font.lfHeight < -1 && RowHeight(font) > height)
            ++font.lfHeight;
    }
    return font;
}

int CharacterHeight(const LOGFONTW& font) {
    return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

} // namespace kxr::win32
