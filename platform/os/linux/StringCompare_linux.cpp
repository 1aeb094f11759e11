#include <kxr/StringCompare.h>

#include <QCollator>
#include <QLocale>
#include <QString>

namespace kxr {

namespace {

// One collator per thread: building one costs far more than a comparison, and a collator may
// not be shared between threads.
QCollator& UserCollator() {
    thread_local QCollator collator = [] {
        QCollator c{QLocale::system()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

// Latin-1 gives every byte a character of its own, so two different byte strings never decode
// to the same text (UTF-8 would merge invalid bytes into one replacement character).
QString Decode(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

int CompareTextUserLocale(std::string_view a, std::string_view b) {
    return UserCollator().compare(Decode(a), Decode(b));
}

} // namespace kxr
