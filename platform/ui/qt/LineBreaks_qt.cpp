/*
 * Decides before which characters of a paragraph a row may begin, in one pass that looks at the
 * character on either side of each position.
 */
#include "LineBreaks_qt.h"

namespace kxr::qt {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool Opens(char16_t c) {
    return c == u'[' || c == u'(' || c == u'{' || c == u'\u27E8';
}

bool Closes(char16_t c) {
    return c == u']' || c == u')' || c == u'}' || c == u'\u27E9';
}

// What may not begin a row.
bool Follows(char16_t c) {
    switch (c) {
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
        return true;
    default:
        return IsBlank(c) || Closes(c);
    }
}

} // namespace

void FindLineBreaks(QStringView text, std::vector<char>& mayBreak) {
    mayBreak.assign(static_cast<std::size_t>(text.size()) + 1, 0);
    // The last character before the blanks that come before the current one.
    char16_t solid = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t before = text[i - 1].unicode();
        const char16_t at = text[i].unicode();
        // This must come before the skip below: in "( a" the bracket is noted while the blank
        // itself is skipped, and then forbids the break before "a". In "[1] a" the solid character
        // is "]", so "a" may begin a row.
        if (!IsBlank(before))
            solid = before;
        if (Follows(at))
            continue;
        if (IsBlank(before))
            mayBreak[static_cast<std::size_t>(i)] = !Opens(solid);
        else
            mayBreak[static_cast<std::size_t>(i)] = Closes(before);
    }
}

} // namespace kxr::qt
