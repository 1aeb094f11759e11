// The application object's bookkeeping, the same on every backend: the forms it owns, which is
// the main one, and how many passes ProcessMessages makes. The message loop itself is the
// backend's.
#include "MessagePasses.h"

#include <kxr/Application.h>
#include <kxr/Form.h>

namespace kxr {

namespace {
TApplication theApplication;
} // namespace

TApplication* Application = &theApplication;

void detail::HandlePasses(const std::function<bool()>& pass) {
    for (int passes = 0; passes < MessagePassesAtMost && pass(); ++passes) {
    }
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
    DestroyForms();
}

void TApplication::Adopt(std::unique_ptr<TForm> form, TForm** reference) {
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back({std::move(form), reference});
}

void TApplication::DestroyForms() {
    // Off the screen at once, before any form's own clean-up (closing a port, destroying its
    // controls) runs: the user who ended the program sees it go when asked.
    for (const OwnedForm& owned : forms_)
        owned.form->SetVisible(false);
    // Newest first, each one's reference cleared before it goes.
    while (!forms_.empty()) {
        OwnedForm owned = std::move(forms_.back());
        forms_.pop_back();
        if (owned.form.get() == mainForm_)
            mainForm_ = nullptr;
        if (owned.reference)
            *owned.reference = nullptr;
        owned.form.reset();
    }
}

} // namespace kxr
