// What a form does with its events, the same on every backend.
#include <kxr/ErrorBox.h>
#include <kxr/Form.h>

namespace kxr {

void TForm::DoCreate() {
    if (OnCreate)
        Guarded([this] { OnCreate(this); });
}

void TForm::DoShow() {
    if (OnShow)
        Guarded([this] { OnShow(this); });
}

bool TForm::PreviewKey(char& key) {
    if (!keyPreview_ || !OnKeyPress)
        return true;
    Guarded([&] { OnKeyPress(this, key); });
    return key != 0;
}

} // namespace kxr
