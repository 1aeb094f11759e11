#pragma once

#include <kxr/Object.h>

#include <cstdint>
#include <functional>

namespace kxr {

// Small types shared by the controls.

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
enum class TBorderStyle { bsNone, bsSingle };
enum class TPosition { poDesigned, poScreenCenter };

// A character key: Enter is 13, Escape 27, Backspace 8, printable keys their byte in the ANSI
// code page. Setting Key to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// A press of a mouse button, (X, Y) in the control's client coordinates.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

} // namespace kxr
