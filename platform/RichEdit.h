#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <string>

class TRichEdit;

// The view's text as the lines it displays: with word wrap every screen row of a wrapped
// paragraph is a line of its own. Lines are numbered from 0 at the top.
class TRichEditLines {
public:
    explicit TRichEditLines(TRichEdit& view) : view_(view) {}
    // Displayed lines, an empty last line (the one after a final line break) not counted.
    int Count() const;
    // Removes line `index` with the line break or wrap point behind it (to the start of the
    // next displayed line); other rows of the same paragraph stay. Not undoable.
    void Delete(int index);
    // The same as Delete(0) `count` times, in one edit: rows are filled greedily from the
    // start of their paragraph, so removing whole top rows leaves the other rows as they
    // were, and one edit lays a long paragraph out once instead of once per row.
    void DeleteFirst(int count);
    // The text of displayed line `index` without its line break.
    std::string operator[](int index) const;

private:
    TRichEdit& view_;
};

// The character format of the selection, as far as the program sets it: the text colour.
class TTextAttributes {
public:
    explicit TTextAttributes(TRichEdit& view) : view_(view) {}
    TColor Color() const;
    void SetColor(TColor colour);

private:
    TRichEdit& view_;
};

// A rich-text view. Text always goes in as plain characters, never as markup.
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    // The messages the program sends with Perform.
    static constexpr unsigned EM_CHARFROMPOS = 0x00D7;
    static constexpr unsigned EM_SCROLLCARET = 0x0431;  // WM_USER + 49
    static constexpr unsigned EM_EXLINEFROMCHAR = 1078; // WM_USER + 54

    // A press of any mouse button on the view, (x, y) in client (viewport) coordinates.
    using TMouseEvent = std::function<void(TRichEdit* sender, TMouseButton button,
                                           TShiftState shift, int x, int y)>;

    explicit TRichEdit(QWidget* parent = nullptr);

    TRichEditLines& Lines() { return lines_; }
    TTextAttributes& SelAttributes() { return selAttributes_; }

    int SelStart() const;
    // Clamped to the end of the text; leaves the selection empty.
    void SetSelStart(int position);
    int SelLength() const;
    void SetSelLength(int length);
    // Replaces the selection with `bytes` shown as characters of the ANSI code page, as
    // plain text; received control characters show as markers, so nothing is cut off.
    void SetSelText(const std::string& bytes);

    // EM_SCROLLCARET (both parameters 0): scrolls the caret into view; result 0.
    // EM_CHARFROMPOS (wParam 0, lParam the address of a point of two 32-bit integers x, y):
    //   index of the character nearest to the point; beyond the last character, the last.
    // EM_EXLINEFROMCHAR (wParam 0, lParam a character index): displayed line of the character.
    // Any other message: 0.
    std::intptr_t Perform(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }
    // Redraws the view at once, not later from the message loop.
    void Refresh();
    void Clear();

    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    void SetWordWrap(bool wrap);
    void SetScrollBars(TScrollStyle style);
    void SetCursorShape(TCursor cursor);

    // Runs through Guarded.
    TMouseEvent OnMouseDown;

    // Helpers of the stand-in (not part of the control's own interface).
    // Makes sure every paragraph is laid out at the current width.
    void EnsureLayout() const;
    // Displayed line `index` as (document position of its first character, length).
    bool LineSpan(int index, int& start, int& length) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FireMouseDown(QMouseEvent* event, bool doubleClick);
    int CharFromPos(int x, int y) const;
    int LineFromChar(int index) const;

    TRichEditLines lines_{*this};
    TTextAttributes selAttributes_{*this};
};
