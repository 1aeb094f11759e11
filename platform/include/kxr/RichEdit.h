#pragma once

#include <kxr/Control.h>
#include <kxr/RichEditLines.h>
#include <kxr/TextAttributes.h>

#include <cstdint>
#include <string>

namespace kxr {

// The rich edit control: a text view with colour runs. Text always goes in as plain
// characters of the ANSI code page, never as markup; received control characters are shown
// as markers, so nothing is cut off. Rows are as high as the font's characters.
class TRichEdit : public TControl {
public:
    // The messages the program sends with Perform, by their numbers.
    static constexpr unsigned kEmCharFromPos = 0x00D7;    // EM_CHARFROMPOS
    static constexpr unsigned kEmScrollCaret = 0x0431;    // WM_USER + 49
    static constexpr unsigned kEmExLineFromChar = 0x0436; // WM_USER + 54

    explicit TRichEdit(TWinControl* parent);
    ~TRichEdit() override;

    TRichEditLines& Lines() { return lines_; }
    const TRichEditLines& Lines() const { return lines_; }
    TTextAttributes& SelAttributes() { return selAttributes_; }

    int SelStart() const;
    // Clamped to the end of the text; leaves the selection empty.
    void SetSelStart(int position);
    int SelLength() const;
    void SetSelLength(int length);
    // Replaces the selection with `bytes`, in the colour of the insertion point; not undoable.
    void SetSelText(const std::string& bytes);
    void Clear();

    // kEmScrollCaret (both parameters 0): scrolls the caret into view; result 0.
    // kEmCharFromPos (wParam 0, lParam the address of a point of two 32-bit integers x, y in
    //   client coordinates): index of the character nearest to the point; beyond the last
    //   character, the last.
    // kEmExLineFromChar (wParam 0, lParam a character index): displayed line of the character.
    // Any other message: 0.
    std::intptr_t Perform(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    void SetReadOnly(bool readOnly);
    void SetWordWrap(bool wrap);
    void SetScrollBars(TScrollStyle style);
    void SetBorderStyle(TBorderStyle style);
    // A menu with Copy and Select All on a right click, for a view whose text is worth copying.
    // Off by default: a right press is a press like any other.
    void SetCopyMenu(bool on);
    // An entry of that menu, below Copy and Select All: its caption, and what choosing it does
    // (run as every event handler is, see Guarded).
    void AddMenuItem(const std::string& caption, TNotifyEvent onClick);

    // A press of any mouse button; the second press of a double click is a press too.
    TMouseEvent OnMouseDown;

private:
    TRichEditLines lines_{*this};
    TTextAttributes selAttributes_{*this};
};

} // namespace kxr
