/*
 * Passes a click to OnClick when one is set; Guarded shows what the handler throws.
 */
#include <kxr/ErrorBox.h>
#include <kxr/Label.h>

namespace kxr {

void TLabel::Click() {
    if (OnClick)
        Guarded([this] { OnClick(this); });
}

} // namespace kxr
