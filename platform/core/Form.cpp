// What a form does with its events, and where it is placed, the same on every backend.
#include "ScreenCentre.h"

#include <kxr/Application.h>
#include <kxr/ErrorBox.h>
#include <kxr/Form.h>

namespace kxr {

detail::ScreenCorner detail::CentredOn(const ScreenArea& screen, int width, int height) {
    return {screen.left + (screen.width - width) / 2, screen.top + (screen.height - height) / 2};
}

void TForm::DoCreate() {
    if (OnCreate)
        Guarded([this] { OnCreate(this); });
}

void TForm::DoShow() {
    if (OnShow)
        Guarded([this] { OnShow(this); });
}

void TForm::DoClose() {
    SetVisible(false);
    Application->Terminate();
}

bool TForm::PreviewKey(char& key) {
    if (!keyPreview_ || !OnKeyPress)
        return true;
    Guarded([&] { OnKeyPress(this, key); });
    return key != 0;
}

} // namespace kxr
