#include <kxr/StringCompare.h>

#include <climits>
#include <windows.h>

namespace kxr {

int CompareTextUserLocale(std::string_view a, std::string_view b) {
    if (a.size() <= INT_MAX && b.size() <= INT_MAX) {
        const int result =
            CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                           static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        if (result != 0)
            return result - CSTR_EQUAL;
    }
    // The call refused its arguments. Calling two different names equal would make the port
    // list drop one of them, so they are told apart by their bytes instead.
    return a.compare(b);
}

} // namespace kxr
