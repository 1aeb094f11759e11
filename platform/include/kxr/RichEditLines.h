#pragma once

#include <string>

namespace kxr {

class TRichEdit;

// A rich-text view's text as the lines it displays: with word wrap every screen row of a
// wrapped paragraph is a line of its own. Lines are numbered from 0 at the top.
class TRichEditLines {
public:
    explicit TRichEditLines(TRichEdit& view) : view_(view) {}
    TRichEditLines(const TRichEditLines&) = delete;
    TRichEditLines& operator=(const TRichEditLines&) = delete;

    // Displayed lines, an empty last line (the one after a final line break) not counted.
    int Count() const;
    // Removes the first `count` lines, each with the line break or wrap point behind it (to the
    // start of the next displayed line), in one edit; the other rows of a paragraph whose first
    // rows go stay as they were. Not undoable.
    void DeleteFirst(int count);
    // The text of displayed line `index` without its line break, as bytes of the ANSI code page.
    std::string operator[](int index) const;
    // Between the two, changes are not drawn; EndUpdate draws the outcome once. They nest: the
    // drawing waits for the EndUpdate of the outermost BeginUpdate, and an EndUpdate without its
    // BeginUpdate does nothing.
    void BeginUpdate();
    void EndUpdate();

private:
    TRichEdit& view_;
    int updates_ = 0; // BeginUpdate calls not yet ended
};

} // namespace kxr
