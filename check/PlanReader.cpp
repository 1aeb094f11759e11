/*
 * Reads a TOML plan into a Plan and reports the first problem as an exception that carries its
 * position. The text is masked, parsed, and then walked from the top: name, identity sections,
 * steps. Reader holds what the walk shares, namely the source name and the masked characters'
 * original bytes, and its typed getters check a node and convert it or call Fail. Since Fail never
 * returns, code after a check can rely on it. Load only fetches the file's contents and hands them
 * to Read.
 */
#include "PlanReader.h"

#include "CheckOptions.h"
#include "KxrKeyboard.h"
#include "ShownText.h"

#include <kxr/AfComPort.h>

// toml++ as headers alone (no library to link, the same on every system), reporting errors as
// values rather than exceptions, without its Windows wide-string extras (plans are UTF-8).
#define TOML_HEADER_ONLY 1
// With exceptions off, toml::parse returns a result that must be tested before its table is used,
// as Read does.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// toml++ 3.3 (Debian 12's) reaches a point it marks unreachable (undefined behaviour in an
// optimised build) when it asks whether some characters beyond ASCII are blanks (U+00A1 to
// U+0499 among them), which it does wherever it looks ahead: in keys, after backslashes, past a
// value. So it never sees one: each character beyond ASCII is handed to it as a character of
// its own from plane 15 (U+F0000 on), which it classifies safely and which TOML takes wherever
// it takes the original; the texts it gives back are unmasked.
constexpr char32_t kFirstMask = 0xF0000;
// This is 65534 masks, U+F0000 to U+FFFFD; the last two code points of the plane are noncharacters
// and stay out.
constexpr std::size_t kMasks = 0xFFFFE - 0xF0000;

// The mask's offset from kFirstMask is the index into originals. Every occurrence gets an entry of
// its own, so a letter used twice takes two masks and no search is needed.
struct Masked {
    std::string text;
    std::vector<std::string> originals; // the i-th masked character's bytes
};

// The length of the UTF-8 sequence of two to four bytes at `at`, 0 when there is none.
std::size_t SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only begin overlong forms, and nothing above F4 begins a character, so these
    // count as no sequence, like ASCII and stray continuation bytes.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Tested before the loop below, which would otherwise read past the end of a text cut off
    // inside a character.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Writes the four-byte form only, which is right from U+10000 up and so for every mask: U+F0000
// becomes F3 B0 80 80.
std::string Utf8Of(char32_t c) {
    return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

// One character is replaced by one character and ASCII is left alone, so the line and column the
// parser reports still fit the file. In "éa é" the first é becomes U+F0000 and the second U+F0001.
Masked Mask(std::string_view text) {
    Masked masked;
    masked.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceAt(text, i);
        // Bytes that are not UTF-8 go as they are: the library refuses them before it looks.
        if (length == 0 || masked.originals.size() >= kMasks) {
            masked.text += text[i++];
            continue;
        }
        masked.text += Utf8Of(kFirstMask + static_cast<char32_t>(masked.originals.size()));
        masked.originals.emplace_back(text.substr(i, length));
        i += length;
    }
    return masked;
}

class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    // Only the address is kept, so the vector must outlive the reader's use of it. Until this is
    // called, Unmask returns its text unchanged.
    void Unmasks(const std::vector<std::string>& originals) { originals_ = &originals; }

    // `text` from the library with the masked characters put back.
    std::string Unmask(std::string_view text) const {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t length = SequenceAt(text, i);
            // Masks are all four bytes long, so shorter sequences cannot be one. A plane 15
            // character written in the plan itself was masked like the others and comes back
            // through the same lookup.
            if (length == 4 && originals_) {
                const char32_t c = (char32_t(text[i] & 0x07) << 18) |
                                   (char32_t(text[i + 1] & 0x3F) << 12) |
                                   (char32_t(text[i + 2] & 0x3F) << 6) | char32_t(text[i + 3] & 0x3F);
                // The offset must lie within the list: with two originals, U+F0001 gives the
                // second and U+F0002 is copied as it stands.
                if (c >= kFirstMask && c - kFirstMask < originals_->size()) {
                    out += (*originals_)[c - kFirstMask];
                    i += 4;
                    continue;
                }
            }
            // A sequence that is no mask goes over byte by byte; its continuation bytes are no
            // sequence of their own, so they also end up here.
            out += text[i++];
        }
        return out;
    }

    // The message's characters beyond ASCII are put back first and marked after, so that a C1
    // control the library quoted as a mask does not come back unmarked.
    [[noreturn]] void Fail(const toml::source_region& at, const std::string& masked) const {
        const std::string what = ArgumentText(Unmask(masked));
        // A node without a position has line and column 0, which the maximum turns into 1:1, as
        // positions in the file count from 1.
        throw std::invalid_argument(ArgumentText(source_) + ":" +
                                    std::to_string(std::max<int>(1, at.begin.line)) + ":" +
                                    std::to_string(std::max<int>(1, at.begin.column)) + ": " +
                                    what);
    }

    // Fails at the first key of `table`, in the file's order, that is not among `known`.
    void OnlyKnownKeys(const toml::table& table, const std::vector<std::string>& known,
                       const std::string& where) const {
        const toml::key* unknown = nullptr;
        for (auto&& [key, node] : table) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end())
                continue;
            // The table iterates in the order of its key names, not of the file, so all unknown
            // keys are compared by position and the earliest is kept.
            if (!unknown || Before(key.source(), unknown->source()))
                unknown = &key;
        }
        if (!unknown)
            return;
        std::string list;
        // Joins the names as a sentence would: "name, expect, match and step".
        for (std::size_t i = 0; i < known.size(); ++i)
            list += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
        Fail(unknown->source(), "unknown key '" + ArgumentText(unknown->str()) + "' " + where +
                                    " (it takes " + list + ")");
    }

    // The original bytes are restored here, so callers get the text as the plan has it. `what` is
    // the key's name and begins the message.
    std::string String(const toml::node& node, const std::string& what) const {
        const auto* value = node.as_string();
        if (!value)
            Fail(node.source(), what + " takes a string");
        return Unmask(value->get());
    }

    // Both limits are allowed values. The callers pass limits that fit an int, which makes their
    // casts of the result lossless.
    long long Integer(const toml::node& node, const std::string& what, long long min,
                      long long max) const {
        const auto* value = node.as_integer();
        if (!value || value->get() < min || value->get() > max)
            Fail(node.source(), what + " takes a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max));
        return value->get();
    }

    double Number(const toml::node& node, const std::string& what) const {
        // Whole numbers are accepted too, so min = 2024 means the same as min = 2024.0.
        if (const auto* integer = node.as_integer())
            return static_cast<double>(integer->get());
        const auto* value = node.as_floating_point();
        // TOML can write nan. Every comparison with it is false, so as a bound it would let each
        // reply pass; it is the one value unequal to itself.
        if (!value || value->get() != value->get() /* NaN */)
            Fail(node.source(), what + " takes a number");
        return value->get();
    }

    std::shared_ptr<const PlanRegex> Regex(const toml::node& node, const std::string& what) const {
        const std::string pattern = String(node, what);
        try {
            // The pattern is compiled while the plan is read, so a bad expression is reported with
            // its place in the file before any step runs.
            return PlanRegex::Compile(pattern);
        } catch (const std::invalid_argument& e) {
            Fail(node.source(), what + " is not a usable regular expression: " + e.what());
        }
    }

private:
    static bool Before(const toml::source_region& a, const toml::source_region& b) {
        return a.begin.line != b.begin.line ? a.begin.line < b.begin.line
                                            : a.begin.column < b.begin.column;
    }

    std::string source_;
    const std::vector<std::string>* originals_ = nullptr;
};

// The order here is the order in which the error message lists the keys. A key that Step learns to
// read must be added here as well, or OnlyKnownKeys refuses it first.
const std::vector<std::string>& StepKeys() {
    static const std::vector<std::string> keys = {"name",    "send",    "keys",       "reply",
                                                  "match",   "timeout_ms", "retries", "confirm",
                                                  "min",     "max"};
    return keys;
}

// A list is kept as written, in its order and with its repeats, so [14, 13, 13] gives three runs.
// An empty list is an error rather than a step that never runs.
std::vector<int> Keys(const Reader& reader, const toml::node& node) {
    if (const auto* all = node.as_string()) {
        if (all->get() != "all")
            reader.Fail(node.source(), "keys takes \"all\" or a list of keys, not \"" +
                                           ArgumentText(all->get()) + "\"");
        return {KxrKeyboard::Keys.begin(), KxrKeyboard::Keys.end()};
    }
    const auto* list = node.as_array();
    if (!list || list->empty())
        reader.Fail(node.source(), "keys takes \"all\" or a list of keys such as [13, 14, 87]");
    std::vector<int> keys;
    for (const toml::node& item : *list) {
        const auto* key = item.as_integer();
        // The range is checked on the wide value before the cast: 4294967309 would otherwise
        // narrow to 13 and pass as a key. The null test comes first, since an item need not be an
        // integer.
        if (!key || key->get() < 0 || key->get() > 99 ||
            KxrKeyboard::IndexOfKey(static_cast<int>(key->get())) < 0)
            reader.Fail(item.source(), "the keyboard has no key " +
                                           (key ? std::to_string(key->get()) : std::string("such")) +
                                           " (its " + std::to_string(KxrKeyboard::Keys.size()) +
                                           " keys are " + std::to_string(KxrKeyboard::Keys.front()) +
                                           " to " + std::to_string(KxrKeyboard::Keys.back()) + ")");
        keys.push_back(static_cast<int>(key->get()));
    }
    return keys;
}

// Unknown keys are refused before anything is read, so a misspelled "send" is reported as such and
// not as missing. send is read first because the checks on keys and on length need it. Keys left
// out keep the defaults of PlanStep.
PlanStep Step(const Reader& reader, const toml::table& table, int defaultKey) {
    reader.OnlyKnownKeys(table, StepKeys(), "in a [[step]]");
    PlanStep step;
    step.line = table.source().begin.line;
    const toml::node* send = table.get("send");
    if (!send)
        reader.Fail(table.source(), "a [[step]] without send (the command it sends)");
    step.send = reader.String(*send, "send");
    if (step.send.empty())
        reader.Fail(send->source(), "send is empty: it sends nothing");
    if (const toml::node* name = table.get("name")) {
        step.name = reader.String(*name, "name");
        if (step.name.empty())
            reader.Fail(name->source(), "name is empty (leave it out to name the step after "
                                        "its command)");
    }
    if (const toml::node* keys = table.get("keys")) {
        step.keys = Keys(reader, *keys);
        // Without the placeholder every run of the step would send the same command while its
        // reports named different keys.
        if (step.send.find(KxrKeyboard::KeyPlaceholder) == std::string::npos)
            reader.Fail(keys->source(), "keys are given but send has no \"#\" for them");
    }
    const toml::node* reply = table.get("reply");
    const toml::node* match = table.get("match");
    // Each of the two sets step.expect, so with both the later would silently win. With neither,
    // expect stays Any and a complete reply is enough.
    if (reply && match)
        reader.Fail(match->source(), "a step takes reply (exactly) or match (a regular "
                                     "expression), not both");
    if (reply) {
        step.expect = PlanStep::Expect::Exact;
        step.reply = reader.String(*reply, "reply");
    }
    if (match) {
        step.expect = PlanStep::Expect::Match;
        step.match = reader.Regex(*match, "match");
    }
    if (const toml::node* timeout = table.get("timeout_ms"))
        step.timeoutMs =
            static_cast<int>(reader.Integer(*timeout, "timeout_ms", 1, PlanStep::MaxTimeoutMs));
    if (const toml::node* retries = table.get("retries"))
        step.retries =
            static_cast<int>(reader.Integer(*retries, "retries", 0, PlanStep::MaxRetries));
    if (const toml::node* confirm = table.get("confirm")) {
        step.confirm = reader.String(*confirm, "confirm");
        if (step.confirm.empty())
            reader.Fail(confirm->source(), "confirm is empty: it asks the person nothing");
    }
    if (const toml::node* min = table.get("min"))
        step.min = reader.Number(*min, "min");
    if (const toml::node* max = table.get("max")) {
        step.max = reader.Number(*max, "max");
        // Checked once both are read. Equal bounds are allowed and demand exactly that number.
        if (step.min && *step.min > *step.max)
            reader.Fail(max->source(), "min is above max");
    }
    // The serial component takes a frame whole or not at all.
    const std::vector<int> keys = step.keys.empty() ? std::vector<int>{defaultKey} : step.keys;
    for (const int key : keys) {
        // The key's digits are part of the frame, so its length can differ from key to key and
        // each one is measured. A step without keys is measured with the default key.
        const std::size_t size = step.Frame(key).size();
        if (size > static_cast<std::size_t>(kxr::TAfComPort::OutBufSize))
            reader.Fail(send->source(), "a command of " + std::to_string(size) +
                                            " bytes does not fit the port's send queue of " +
                                            std::to_string(kxr::TAfComPort::OutBufSize));
    }
    return step;
}

} // namespace

// The originals are given to the reader before the parse result is looked at, because a syntax
// error's message can quote masked characters too.
Plan PlanReader::Read(std::string_view text, const std::string& source, int defaultKey) {
    Reader reader(source);
    const Masked masked = Mask(text);
    reader.Unmasks(masked.originals);
    const toml::parse_result parsed = toml::parse(masked.text, std::string_view(source));
    if (!parsed)
        // The library's words quote what it saw, control characters included: marked (by Fail),
        // so that the message stays one line.
        reader.Fail(parsed.error().source(), std::string(parsed.error().description()));
    // The table and all nodes taken from it belong to `parsed`, which has to live until the plan
    // is complete; the plan itself holds its own strings.
    const toml::table& top = parsed.table();
    // Done before the name is looked up, so that a misspelled "name" is reported where it stands
    // and not as a plan without a name.
    reader.OnlyKnownKeys(top, {"name", "expect", "match", "step"}, "at the top of the plan");

    Plan plan;
    plan.defaultKey = defaultKey;
    if (const toml::node* name = top.get("name")) {
        plan.name = reader.String(*name, "name");
        if (plan.name.empty())
            reader.Fail(name->source(), "the plan's name is empty");
    } else {
        reader.Fail(top.source(), "the plan has no name (name = \"...\" at its top, for the "
                                  "reports)");
    }
    // Both sections are optional and take the same fields; they differ only in whether a value is
    // kept as exact text or compiled as an expression.
    for (const char* section : {"expect", "match"}) {
        const toml::node* node = top.get(section);
        if (!node)
            continue;
        const toml::table* table = node->as_table();
        if (!table)
            reader.Fail(node->source(), std::string("[") + section + "] is a table of identity "
                                        "fields");
        reader.OnlyKnownKeys(*table, CheckOptions::FieldNames(),
                             std::string("in [") + section + "]");
        // In the order of the report.
        for (const std::string& field : CheckOptions::FieldNames()) {
            const toml::node* value = table->get(field);
            if (!value)
                continue;
            // `section` is a plain pointer, so one side is made a std::string to compare the text
            // and not the addresses.
            if (section == std::string("expect"))
                plan.expect.push_back({field, reader.String(*value, field)});
            else
                plan.match.push_back({field, reader.Regex(*value, field)});
        }
    }
    if (const toml::node* steps = top.get("step")) {
        const toml::array* list = steps->as_array();
        // A [step] in single brackets is a table and no array, so it fails here. Past this check
        // every element is a table, which is why as_table can be dereferenced below.
        if (!list || !list->is_array_of_tables())
            reader.Fail(steps->source(), "steps are written [[step]], one table each");
        for (const toml::node& step : *list)
            plan.steps.push_back(Step(reader, *step.as_table(), defaultKey));
    }
    return plan;
}

Plan PlanReader::Load(const std::string& path, int defaultKey) {
    // Cleared so that the message below cannot quote an earlier, unrelated failure; if it is still
    // 0 afterwards, the fixed wording is used.
    errno = 0;
    // Binary mode hands the parser the file's bytes unchanged on every platform, line endings
    // included.
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad())
        throw std::invalid_argument("cannot read the plan " + ArgumentText(path) + ": " +
                                    (errno ? std::strerror(errno) : "cannot be opened"));
    // The path serves as the source name, so messages about the contents begin with the file as
    // the caller gave it.
    return Read(text, path, defaultKey);
}
