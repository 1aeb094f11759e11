/*
 * Keeps strings in the order added until Sort reorders them; lookup and sorting share one
 * user-locale comparison.
 */
#include <kxr/StringCompare.h>
#include <kxr/StringList.h>

#include <algorithm>
#include <stdexcept>

namespace kxr {

int TStringList::Add(const std::string& text) {
    items_.push_back(text);
    return Count() - 1;
}

// Scans from the front, so among texts that compare equal the lowest index wins.
int TStringList::IndexOf(const std::string& text) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (CompareTextUserLocale(items_[i], text) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TStringList::Sort() {
    // Stable, so texts that compare equal keep their relative order.
    std::stable_sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
        return CompareTextUserLocale(a, b) < 0;
    });
}

void TStringList::Clear() {
    items_.clear();
}

const std::string& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

} // namespace kxr
