#pragma once

#include <cstdint>
#include <string>

namespace kxr {

// Colours as the windowing library stores them: 0x00BBGGRR for a plain colour, or a system
// colour (high byte 0xFF) that stands for a role of the current colour scheme.
using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnText = 0xFF000012;

// A font as a layout names it: a Windows family name, a character height in pixels and a text
// colour. A backend that lacks the family shows a font of the same kind at the same height.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11;
    TColor Color = clWindowText;

    bool operator==(const TFont&) const = default;
};

} // namespace kxr
