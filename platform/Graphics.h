#pragma once

#include <QColor>
#include <cstdint>

// Colours as the windowing library stores them: 0x00BBGGRR for a plain colour, or a
// system colour (high byte set) that stands for a role of the current palette.
using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnText = 0xFF000012;

// The QColor that a colour stands for; system colours come from the application palette.
QColor ToQColor(TColor colour);
