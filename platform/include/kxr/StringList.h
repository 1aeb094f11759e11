#pragma once

#include <string>
#include <vector>

namespace kxr {

// An ordered list of 8-bit texts. Its duplicate test and its sort compare case-insensitively
// in the collation of the user's locale (CompareTextUserLocale), so COM3 and com3 are equal
// and COM1, COM10, COM2, com3 is sorted order.
class TStringList {
public:
    // Appends at the end; returns the new entry's index.
    int Add(const std::string& text);
    // Index of the first entry equal to `text` (case ignored), or -1.
    int IndexOf(const std::string& text) const;
    // Ascending; entries that compare equal keep their relative order.
    void Sort();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // Item access; an index outside 0 .. Count() - 1 throws std::out_of_range.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }

private:
    std::vector<std::string> items_;
};

} // namespace kxr
