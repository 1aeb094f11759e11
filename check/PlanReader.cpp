#include "PlanReader.h"

#include "CheckOptions.h"
#include "KxrKeyboard.h"
#include "ShownText.h"

#include <kxr/AfComPort.h>

// toml++ as headers alone (no library to link, the same on every system), reporting errors as
// values rather than exceptions, without its Windows wide-string extras (plans are UTF-8).
#define TOML_HEADER_ONLY 1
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

class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const toml::source_region& at, const std::string& what) const {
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
            if (!unknown || Before(key.source(), unknown->source()))
                unknown = &key;
        }
        if (!unknown)
            return;
        std::string list;
        for (std::size_t i = 0; i < known.size(); ++i)
            list += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
        Fail(unknown->source(), "unknown key '" + ArgumentText(unknown->str()) + "' " + where +
                                    " (it takes " + list + ")");
    }

    std::string String(const toml::node& node, const std::string& what) const {
        const auto* value = node.as_string();
        if (!value)
            Fail(node.source(), what + " takes a string");
        return value->get();
    }

    long long Integer(const toml::node& node, const std::string& what, long long min,
                      long long max) const {
        const auto* value = node.as_integer();
        if (!value || value->get() < min || value->get() > max)
            Fail(node.source(), what + " takes a whole number from " + std::to_string(min) +
                                    " to " + std::to_string(max));
        return value->get();
    }

    double Number(const toml::node& node, const std::string& what) const {
        if (const auto* integer = node.as_integer())
            return static_cast<double>(integer->get());
        const auto* value = node.as_floating_point();
        if (!value || value->get() != value->get() /* NaN */)
            Fail(node.source(), what + " takes a number");
        return value->get();
    }

    std::shared_ptr<const PlanRegex> Regex(const toml::node& node, const std::string& what) const {
        const std::string pattern = String(node, what);
        try {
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
};

const std::vector<std::string>& StepKeys() {
    static const std::vector<std::string> keys = {"name",    "send",    "keys",       "reply",
                                                  "match",   "timeout_ms", "retries", "confirm",
                                                  "min",     "max"};
    return keys;
}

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
        if (step.send.find(KxrKeyboard::KeyPlaceholder) == std::string::npos)
            reader.Fail(keys->source(), "keys are given but send has no \"#\" for them");
    }
    const toml::node* reply = table.get("reply");
    const toml::node* match = table.get("match");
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
        if (step.min && *step.min > *step.max)
            reader.Fail(max->source(), "min is above max");
    }
    // The serial component takes a frame whole or not at all.
    const std::vector<int> keys = step.keys.empty() ? std::vector<int>{defaultKey} : step.keys;
    for (const int key : keys) {
        const std::size_t size = step.Frame(key).size();
        if (size > static_cast<std::size_t>(kxr::TAfComPort::OutBufSize))
            reader.Fail(send->source(), "a command of " + std::to_string(size) +
                                            " bytes does not fit the port's send queue of " +
                                            std::to_string(kxr::TAfComPort::OutBufSize));
    }
    return step;
}

// toml++ 3.3 (Debian 12's) reaches a point it marks unreachable, undefined behaviour in a build
// with optimisation, when it asks whether some characters beyond ASCII (U+00A1 to U+0499 among
// them) are blanks: in a bare key, and after a backslash in a string.
// TOML has no place for such a character outside strings and comments, so it is refused here
// (and, so that this scan reads the text as the library does, any control character but tab
// and the line ends, which TOML allows nowhere),
// before the library sees it, with the error the library would give once mended; so is one
// after a backslash (no escape), or right after a line-ending backslash (put it on the
// backslash's line, or escape it).
void ScreenForTheLibrary(std::string_view text, const std::string& source) {
    enum class In { Nothing, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Nothing;
    int line = 1, column = 1;
    bool afterLineEnd = false; // in a multi-line basic string, after a line-ending backslash
    const auto fail = [&](const std::string& what) {
        throw std::invalid_argument(ArgumentText(source) + ":" + std::to_string(line) + ":" +
                                    std::to_string(column) + ": " + what);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto starts = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
        // TOML allows none anywhere, and the library's reading of a text holding one may differ
        // from this scan's.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            fail("a control character (" + ArgumentText(std::string(1, static_cast<char>(c))) +
                 ") where TOML allows none");
        if (c >= 0x80 && (c & 0xC0) != 0x80) {
            if (in == In::Nothing)
                fail("a character beyond ASCII outside a string or a comment");
            if (afterLineEnd)
                fail("a character beyond ASCII right after a line-ending backslash (put it on "
                     "the backslash's line, or escape it)");
        }
        if (afterLineEnd && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            afterLineEnd = false;
        switch (in) {
        case In::Nothing:
            if (c == '#')
                in = In::Comment;
            else if (starts("\"\"\""))
                in = In::MultiBasic, i += 2, column += 2;
            else if (starts("'''"))
                in = In::MultiLiteral, i += 2, column += 2;
            else if (c == '"')
                in = In::Basic;
            else if (c == '\'')
                in = In::Literal;
            break;
        case In::Comment:
            if (c == '\n')
                in = In::Nothing;
            break;
        case In::Basic:
            if (c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80)
                fail("a backslash before a character beyond ASCII (not an escape)");
            if (c == '\\' && i + 1 < text.size())
                ++i, ++column;
            else if (c == '"' || c == '\n')
                in = In::Nothing;
            break;
        case In::Literal:
            if (c == '\'' || c == '\n')
                in = In::Nothing;
            break;
        case In::MultiBasic:
            if (c == '\\') {
                std::size_t k = i + 1;
                while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r'))
                    ++k;
                if (k < text.size() && static_cast<unsigned char>(text[k]) >= 0x80)
                    fail("a backslash before a character beyond ASCII (not an escape)");
                if (k < text.size() && text[k] == '\n')
                    afterLineEnd = true;
                else if (i + 1 < text.size())
                    ++i, ++column;
            } else if (starts("\"\"\"")) {
                in = In::Nothing, i += 2, column += 2;
            }
            break;
        case In::MultiLiteral:
            if (starts("'''"))
                in = In::Nothing, i += 2, column += 2;
            break;
        }
        if (c == '\n')
            ++line, column = 1;
        else if ((c & 0xC0) != 0x80)
            ++column;
    }
}

} // namespace

Plan PlanReader::Read(std::string_view text, const std::string& source, int defaultKey) {
    const Reader reader(source);
    ScreenForTheLibrary(text, source);
    const toml::parse_result parsed = toml::parse(text, std::string_view(source));
    if (!parsed)
        // The library's words quote what it saw, control characters included: marked, so that
        // the message stays one line.
        reader.Fail(parsed.error().source(), ArgumentText(parsed.error().description()));
    const toml::table& top = parsed.table();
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
            if (section == std::string("expect"))
                plan.expect.push_back({field, reader.String(*value, field)});
            else
                plan.match.push_back({field, reader.Regex(*value, field)});
        }
    }
    if (const toml::node* steps = top.get("step")) {
        const toml::array* list = steps->as_array();
        if (!list || !list->is_array_of_tables())
            reader.Fail(steps->source(), "steps are written [[step]], one table each");
        for (const toml::node& step : *list)
            plan.steps.push_back(Step(reader, *step.as_table(), defaultKey));
    }
    return plan;
}

Plan PlanReader::Load(const std::string& path, int defaultKey) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    if (file)
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad())
        throw std::invalid_argument("cannot read the plan " + ArgumentText(path) + ": " +
                                    (errno ? std::strerror(errno) : "cannot be opened"));
    return Read(text, path, defaultKey);
}
