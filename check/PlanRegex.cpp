// The standard library's limit on a compiled pattern's states, for this file's patterns alone:
// they have a traits type of their own (PlanRegexTraits), so no other code shares the matcher
// compiled here. It bounds the stack the breadth-first matcher takes (one frame per state on
// the way through a text position) and the time per byte of text.
#define _GLIBCXX_REGEX_STATE_LIMIT 2000

#include "PlanRegex.h"

#include <regex>
#include <stdexcept>

namespace {

struct PlanRegexTraits : std::regex_traits<char> {};

static_assert(PlanRegex::MaxStates == _GLIBCXX_REGEX_STATE_LIMIT);

std::string Why(const std::regex_error& e) {
    switch (e.code()) {
    case std::regex_constants::error_escape:
        return "a bad escape";
    case std::regex_constants::error_backref:
    case std::regex_constants::error_complexity:
        return "back-references are not supported";
    case std::regex_constants::error_brack:
        return "a [ without its ]";
    case std::regex_constants::error_paren:
        return "a ( without its )";
    case std::regex_constants::error_brace:
        return "a { without its }";
    case std::regex_constants::error_badbrace:
        return "a bad count between { and }";
    case std::regex_constants::error_range:
        return "a bad range";
    case std::regex_constants::error_space:
        return "too large once compiled (more than " + std::to_string(PlanRegex::MaxStates) +
               " states)";
    case std::regex_constants::error_badrepeat:
        return "*, +, ? or {} with nothing to repeat";
    case std::regex_constants::error_collate:
    case std::regex_constants::error_ctype:
        return "a bad class name";
    default:
        return "not a regular expression";
    }
}

} // namespace

struct PlanRegex::Compiled {
    std::basic_regex<char, PlanRegexTraits> regex;
};

PlanRegex::PlanRegex(std::string pattern) : pattern_(std::move(pattern)) {}

PlanRegex::~PlanRegex() = default;

std::shared_ptr<const PlanRegex> PlanRegex::Compile(const std::string& pattern) {
    if (pattern.size() > MaxPatternLength)
        throw std::invalid_argument("longer than " + std::to_string(MaxPatternLength) +
                                    " characters");
    std::shared_ptr<PlanRegex> regex(new PlanRegex(pattern));
    try {
        // __polynomial: the breadth-first matcher, which refuses back-references.
        regex->compiled_ = std::make_unique<Compiled>(Compiled{std::basic_regex<char, PlanRegexTraits>(
            pattern, std::regex_constants::ECMAScript | std::regex_constants::__polynomial)});
    } catch (const std::regex_error& e) {
        throw std::invalid_argument(Why(e));
    }
    return regex;
}

bool PlanRegex::Matches(std::string_view text) const {
    if (text.size() > MaxTextLength)
        return false;
    return std::regex_match(text.begin(), text.end(), compiled_->regex);
}
