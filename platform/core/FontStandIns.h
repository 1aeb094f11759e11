#pragma once

// Which installed font stands in for a font the layout asks for by its Windows name and the
// machine lacks, the same on every backend; whether a family is installed is the backend's.
#include <string>
#include <vector>

namespace kxr::detail {

// Whether the layout's family is a fixed-pitch one: "Lucida Console"; every other name
// ("MS Sans Serif" and any the table does not know) is taken for a sans-serif.
bool FixedPitchFamily(const std::string& family);

// The stand-ins of the kind, best first: those close in width to the Windows fonts, so that
// texts laid out for those fonts still fit where the layout puts them. With none of them
// installed, the system's own font of the kind.
const std::vector<std::string>& StandIns(bool fixedPitch);

} // namespace kxr::detail
