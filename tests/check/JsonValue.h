/*
 * Turns JSON text into a tree of values by recursive descent, which a test then walks by member
 * name or index. Parse starts a position at 0 and passes it by reference through ParseValue and
 * the helpers; each one moves it past what it has consumed, so the next starts at the first unread
 * character. ParseValue calls itself for members and elements, so nesting costs call stack. A
 * mistake throws at once, so the caller gets a whole tree or none.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A JSON value read back from kxr-check's output: enough of JSON to check what it printed,
// strict enough that a malformed text fails the test.
struct JsonValue {
    // Tells which field below holds the value; the others keep their defaults. Null needs no
    // field, so ParseValue returns a fresh value for it.
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    // Sorted by name: the order of the members in the text is not kept.
    std::map<std::string, JsonValue> object;

    const JsonValue& operator[](const std::string& key) const {
        const auto it = object.find(key);
        // Throws instead of inserting an empty member, so a misspelt name fails the test. The
        // reference points into this value, which must outlive it.
        if (type != Type::Object || it == object.end())
            throw std::runtime_error("no member " + key);
        return it->second;
    }
    // A value that is not an array has an empty one, so at() throws std::out_of_range for it as
    // for an index too high.
    const JsonValue& operator[](std::size_t index) const { return array.at(index); }
    bool IsNull() const { return type == Type::Null; }
    // A boolean, and that one (a missing or other value is not false).
    bool Is(bool value) const { return type == Type::Bool && boolean == value; }

    // The one value of `text` (blanks around it allowed); throws std::runtime_error.
    static JsonValue Parse(const std::string& text) {
        std::size_t at = 0;
        JsonValue value = ParseValue(text, at);
        SkipBlanks(text, at);
        // For "{} x" the value ends at 2, the blank moves the position to 3, and 3 of 4 throws.
        if (at != text.size())
            throw std::runtime_error("text after the value at " + std::to_string(at));
        return value;
    }

private:
    static void SkipBlanks(const std::string& t, std::size_t& at) {
        while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t'))
            ++at;
    }
    static void Expect(const std::string& t, std::size_t& at, const std::string& word) {
        // compare() clips at the end of the text, so a word cut short there is unequal, not read
        // past the end. The position moves only on a match.
        if (t.compare(at, word.size(), word) != 0)
            throw std::runtime_error("expected " + word + " at " + std::to_string(at));
        at += word.size();
    }
    // Adds the code point as one to four bytes: U+20AC takes the third branch and gives E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    static unsigned Hex4(const std::string& t, std::size_t& at) {
        // Checked first because substr would quietly return fewer than four digits at the end of
        // the text.
        if (at + 4 > t.size())
            throw std::runtime_error("short \\u escape");
        const std::string digits = t.substr(at, 4);
        char* end = nullptr;
        const unsigned value = unsigned(std::strtoul(digits.c_str(), &end, 16));
        if (end != digits.c_str() + 4)
            throw std::runtime_error("bad \\u escape");
        at += 4;
        return value;
    }
    static std::string ParseString(const std::string& t, std::size_t& at) {
        Expect(t, at, "\"");
        std::string out;
        for (;;) {
            if (at >= t.size())
                throw std::runtime_error("unterminated string");
            const char c = t[at++];
            if (c == '"')
                return out;
            // Where char is signed, bytes from 0x80 up are negative; without the cast every UTF-8
            // character would be refused here.
            if (static_cast<unsigned char>(c) < 0x20)
                throw std::runtime_error("raw control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash that ends the text becomes '\0', which no case takes, so it throws as a
            // bad escape.
            const char e = at < t.size() ? t[at++] : '\0';
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = Hex4(t, at);
                // Beyond U+FFFF, JSON writes two escapes: D83D then DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600.
                if (code >= 0xD800 && code <= 0xDBFF) {
                    Expect(t, at, "\\u");
                    code = 0x10000 + ((code - 0xD800) << 10) + (Hex4(t, at) - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                throw std::runtime_error("bad escape");
            }
        }
    }
    static JsonValue ParseValue(const std::string& t, std::size_t& at) {
        SkipBlanks(t, at);
        JsonValue v;
        if (at >= t.size())
            throw std::runtime_error("no value");
        const char c = t[at];
        if (c == '{') {
            v.type = Type::Object;
            ++at;
            SkipBlanks(t, at);
            // The empty object is settled before the loop, which demands a key each time round; so
            // a comma before the closing brace fails.
            if (at < t.size() && t[at] == '}') {
                ++at;
                return v;
            }
            for (;;) {
                SkipBlanks(t, at);
                std::string key = ParseString(t, at);
                SkipBlanks(t, at);
                Expect(t, at, ":");
                // emplace leaves an existing member alone and returns false, so a repeated name is
                // an error, not a silent choice between two values.
                if (!v.object.emplace(key, ParseValue(t, at)).second)
                    throw std::runtime_error("member " + key + " twice");
                SkipBlanks(t, at);
                if (at < t.size() && t[at] == ',') {
                    ++at;
                    continue;
                }
                Expect(t, at, "}");
                return v;
            }
        }
        if (c == '[') {
            v.type = Type::Array;
            ++at;
            SkipBlanks(t, at);
            if (at < t.size() && t[at] == ']') {
                ++at;
                return v;
            }
            for (;;) {
                v.array.push_back(ParseValue(t, at));
                SkipBlanks(t, at);
                if (at < t.size() && t[at] == ',') {
                    ++at;
                    continue;
                }
                Expect(t, at, "]");
                return v;
            }
        }
        if (c == '"') {
            v.type = Type::String;
            v.string = ParseString(t, at);
            return v;
        }
        // Only the first letters are compared; in "nullx" the caller then meets x where it wants a
        // comma, a bracket or the end.
        if (t.compare(at, 4, "null") == 0) {
            at += 4;
            return v;
        }
        if (t.compare(at, 4, "true") == 0 || t.compare(at, 5, "false") == 0) {
            v.type = Type::Bool;
            v.boolean = t[at] == 't';
            at += v.boolean ? 4 : 5;
            return v;
        }
        const char* start = t.c_str() + at;
        char* end = nullptr;
        v.number = std::strtod(start, &end);
        // strtod also takes starts that JSON does not, such as +1, .5 or nan; the test of the
        // first character turns these away.
        if (end == start || !(c == '-' || (c >= '0' && c <= '9')))
            throw std::runtime_error("no value at " + std::to_string(at));
        v.type = Type::Number;
        at += std::size_t(end - start);
        return v;
    }
};
