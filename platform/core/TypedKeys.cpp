#include "TypedKeys.h"

#include <utility>

namespace kxr::detail {

bool Printable(char32_t c) {
    return c >= 0x20 && c != 0x7F;
}

BoxKey BoxKeyOf(char32_t typed, bool ctrl, bool alt, bool letterA) {
    if (ctrl && !alt && letterA)
        return BoxKey::SelectAll;
    // Ctrl+A's character comes after its key on some systems: the key has selected already.
    if (alt != ctrl && (alt || typed == 0x01))
        return BoxKey::Nothing;
    if (Printable(typed) && ctrl == alt)
        return BoxKey::Text;
    return BoxKey::Control;
}

std::u16string TypedRun::Take() {
    std::u16string run = std::move(run_);
    run_.clear();
    return run;
}

} // namespace kxr::detail
