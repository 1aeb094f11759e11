#pragma once

#include <kxr/Component.h>
#include <kxr/Controls.h>
#include <kxr/Graphics.h>

#include <memory>

namespace kxr {

namespace detail {
// What a backend keeps for one control (its window, widget or handle). Defined by the backend.
struct NativeControl;
} // namespace detail

class TWinControl;

// A control on a form: its place in its parent's client area, whether it shows, its font,
// colour and cursor, and whether Tab reaches it. A control is owned by its parent.
class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);

    // The control's own visibility flag (a visible control on a hidden parent is not shown).
    bool Visible() const;
    void SetVisible(bool visible);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    // The background colour.
    void SetColor(TColor colour);
    void SetCursor(TCursor cursor);
    void SetTabStop(bool tabStop);

    void SetFocus();
    bool Focused() const;
    // Redraws the control at once, not later from the message loop.
    void Refresh();

    // For the backend and the test drivers only.
    detail::NativeControl& Native() const { return *native_; }

protected:
    // A control in `parent`'s client area (none for a form), drawn by `native`.
    TControl(TWinControl* parent, std::unique_ptr<detail::NativeControl> native);

private:
    TWinControl* parent_;
    std::unique_ptr<detail::NativeControl> native_;
    TFont font_;
};

} // namespace kxr
