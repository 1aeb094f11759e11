/*
 * Answers version queries from a process-wide override when one is set, otherwise from the system.
 */
#include <kxr/WinVersion.h>

namespace kxr::winapi {

namespace {
std::optional<VersionAnswer>& Answer() {
    static std::optional<VersionAnswer> answer;
    return answer;
}
} // namespace

void SetVersionAnswer(std::optional<VersionAnswer> answer) {
    Answer() = std::move(answer);
}

int GetVersionExA(OSVERSIONINFOA* info) {
    if (!info)
        return 0;
    if (!Answer())
        return SystemGetVersionExA(info);
    // An answer without a record reports failure and leaves info untouched.
    if (!Answer()->record)
        return 0;
    // The copy overwrites the whole structure, so the caller's size is kept and put back.
    const std::uint32_t size = info->dwOSVersionInfoSize;
    *info = *Answer()->record;
    info->dwOSVersionInfoSize = size;
    return 1;
}

} // namespace kxr::winapi
