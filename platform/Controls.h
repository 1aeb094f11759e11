#pragma once

#include <cstdint>

// Small types shared by the controls of the stand-in layer.

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Which modifier keys and buttons were down with a mouse or key event.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum class TCursor { crDefault, crHandPoint };
