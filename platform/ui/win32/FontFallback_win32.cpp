#include "FontFallback_win32.h"

#include "Dpi_win32.h"
#include "FontStandIns.h"
#include "SystemError_win32.h"

#include <kxr/CodePage.h>

#include <cwchar>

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

// The first stand-in of the table that is installed; with none, no name: the system then
// picks its own font of the kind the font's pitch and family ask for.
std::wstring StandIn(bool fixedPitch) {
    for (const std::string& family : detail::StandIns(fixedPitch)) {
        const std::wstring name(family.begin(), family.end()); // ASCII names
        if (Installed(name))
            return name;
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
    const bool fixedPitch = detail::FixedPitchFamily(family);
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
