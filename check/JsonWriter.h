#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writes one JSON text on a line, value by value, in the order given: commas and colons are
// put where they belong. Strings are taken in UTF-8 and escaped as JSON wants: quote,
// backslash and every control character (C1 and DEL included, so that no byte of the
// keyboard's can act on a terminal that shows the text).
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of the object being written.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Number(long long value);
    // A number with a fraction, in the shortest form that reads back to it; null for an
    // infinity, which JSON cannot write.
    JsonWriter& Decimal(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return text_; }

    static std::string Quoted(std::string_view utf8);

private:
    // Before a value: a comma when a value came before it at this level (unless a key did).
    void Separate();

    std::string text_;
    std::vector<bool> hasValue_; // per open object or array
    bool afterKey_ = false;
};
