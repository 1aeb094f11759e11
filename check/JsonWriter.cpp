/*
 * Builds a JSON text by appending to one string, with no tree behind it. The Begin, Key and value
 * methods pass through Separate first, which decides on a comma from two pieces of shared state: a
 * stack with one flag per open object or array, and a mark that a key was just written. Each End
 * pops the stack, so Begin and End calls must pair up, and a key must be followed by exactly one
 * value.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

// For {"a":1,"b":2}, Key("b") finds the level's flag set and writes the comma; the value 2 then
// only clears afterKey_. At the top level the stack is empty, so nothing is written.
void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back())
            text_ += ',';
        hasValue_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    text_ += '{';
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    text_ += '}';
    // The enclosing level's flag was already set when this object began, so the next sibling gets
    // its comma.
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    text_ += '[';
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    text_ += ']';
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    Separate();
    text_ += Quoted(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
    Separate();
    text_ += Quoted(utf8);
    return *this;
}

JsonWriter& JsonWriter::Number(long long value) {
    Separate();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Decimal(double value) {
    // Tested before Separate because Null calls it too: a second call would add a stray comma. NaN
    // also ends up as null.
    if (!std::isfinite(value))
        return Null();
    Separate();
    char text[32];
    // The longest shortest form of a double has 24 characters, so 32 suffice; to_chars ignores the
    // locale, so the point stays a point.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    text_.append(text, error == std::errc() ? end : text);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Separate();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Separate();
    text_ += "null";
    return *this;
}

std::string JsonWriter::Quoted(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F arrive as C2 80 to C2 9F.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        char escape[8];
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else if (c1) {
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          static_cast<unsigned>(static_cast<unsigned char>(utf8[++i])));
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}
