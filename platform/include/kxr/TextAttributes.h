#pragma once

#include <kxr/Graphics.h>

namespace kxr {

class TRichEdit;

// The character format of a rich-text view's selection, as far as the program sets it: the
// colour that the text inserted next takes.
class TTextAttributes {
public:
    explicit TTextAttributes(TRichEdit& view) : view_(view) {}
    TTextAttributes(const TTextAttributes&) = delete;
    TTextAttributes& operator=(const TTextAttributes&) = delete;

    TColor Color() const;
    void SetColor(TColor colour);

private:
    TRichEdit& view_;
};

} // namespace kxr
