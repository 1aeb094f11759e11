// Where a row of the Qt rich edit may end (platform/ui/qt/LineBreaks_qt.h): after blanks and
// after closing brackets, never inside a word, a number or a frame, and never so that a blank,
// a closing bracket or a word's punctuation begins a row.
#include "LineBreaks_qt.h"

#include <QString>

#include <gtest/gtest.h>
#include <vector>

namespace {

// The text with a "|" at every place where a row may begin.
std::string Marked(const QString& text) {
    std::vector<char> breaks;
    kxr::qt::FindLineBreaks(text, breaks);
    EXPECT_EQ(breaks.size(), static_cast<std::size_t>(text.size()) + 1);
    QString marked;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (breaks[static_cast<std::size_t>(i)])
            marked += QLatin1Char('|');
        marked += text[i];
    }
    return marked.toStdString();
}

TEST(LineBreaks, RowsMayBeginAfterBlanksAndClosingBracketsOnly) {
    struct Case {
        QString text;
        std::string marked;
    };
    const Case cases[] = {
        {QStringLiteral("[Flood=000001][Flood=000002]"), "[Flood=000001]|[Flood=000002]"},
        {QStringLiteral("000123 T=23.51 ok state=4006"), "000123 |T=23.51 |ok |state=4006"},
        {QStringLiteral("two  blanks\tand a tab"), "two  |blanks\t|and |a |tab"},
        // Punctuation and closing brackets stay with what they follow, even after blanks;
        // what follows an opening bracket stays with it.
        {QStringLiteral("a . b , c ] d ) e ! f ?"), "a . |b , |c ] |d ) |e ! |f ?"},
        {QStringLiteral("( [ x ] ) y"), "( [ x ] ) |y"},
        // A control byte's marker: a row may begin after it, not before it.
        {QStringLiteral("x\u27E8SOH\u27E9y\u27E8ESC\u27E9"), "x\u27E8SOH\u27E9|y\u27E8ESC\u27E9"},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"), "ABCDEFGHIJKLMNOPQRSTUVW"},
        {QStringLiteral("x-y/z+1"), "x-y/z+1"},
        {QStringLiteral(" leading"), " |leading"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Marked(c.text), c.marked) << c.text.toStdString();
}

} // namespace
