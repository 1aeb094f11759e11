#pragma once

#include <kxr/StringList.h>

#include <string>
#include <vector>

// A string list's entries in order, for comparing with what a test expects.
inline std::vector<std::string> Entries(const kxr::TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}
