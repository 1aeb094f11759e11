// The rules of the dialogs that hold on every backend; the boxes themselves are the backend's.
#include "MessageBox.h"

#include <kxr/Application.h>
#include <kxr/Dialogs.h>

namespace kxr {

void ShowMessage(const std::string& text) {
    // Once the program has been asked to end, a box would close again as soon as it opened (its
    // loop takes the request): none opens.
    if (Application->Terminated())
        return;
    detail::ShowMessageBox(text);
}

} // namespace kxr
