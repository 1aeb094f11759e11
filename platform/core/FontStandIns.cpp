#include "FontStandIns.h"

namespace kxr::detail {

// The comparison is exact: another spelling or case counts as sans-serif.
bool FixedPitchFamily(const std::string& family) {
    return family == "Lucida Console";
}

// Both lists are static, so the returned reference stays valid after the call.
const std::vector<std::string>& StandIns(bool fixedPitch) {
    static const std::vector<std::string> fixed = {"Courier New", "DejaVu Sans Mono",
                                                   "Liberation Mono", "Nimbus Mono PS"};
    static const std::vector<std::string> sansSerif = {"Microsoft Sans Serif", "Liberation Sans",
                                                       "Arimo", "DejaVu Sans Condensed"};
    return fixedPitch ? fixed : sansSerif;
}

} // namespace kxr::detail
