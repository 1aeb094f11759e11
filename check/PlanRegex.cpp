// The standard library's limit on a compiled pattern's states, for this file's patterns alone:
// they have a traits type of their own (PlanRegexTraits), so no other code shares the matcher
// compiled here. It bounds the stack the breadth-first matcher takes (one frame per state on
// the way through a text position) and the time per byte of text.
#define _GLIBCXX_REGEX_STATE_LIMIT 2000

#include "PlanRegex.h"

#include <regex>
#include <stdexcept>
#include <string_view>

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

// The standard library reads the number of a back-reference (\N) and of a count ({N} and
// {N,M}) into a long without looking for overflow (undefined behaviour with twenty digits).
// Both are refused here first, as the library would refuse them: a back-reference as such, and
// a count with more digits than any count that fits MaxStates.
void RefuseNumbersTheLibraryCannotRead(std::string_view pattern) {
    constexpr std::size_t CountDigits = 9;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < pattern.size() && !inClass && pattern[i + 1] >= '1' &&
                pattern[i + 1] <= '9')
                throw std::regex_error(std::regex_constants::error_backref);
            ++i;
        } else if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '{') {
            for (std::size_t j = i + 1, run = 0; j < pattern.size(); ++j) {
                if (digit(pattern[j]) && ++run > CountDigits)
                    throw std::regex_error(std::regex_constants::error_space);
                if (pattern[j] == ',')
                    run = 0;
                else if (!digit(pattern[j]))
                    break;
            }
        }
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
        RefuseNumbersTheLibraryCannotRead(pattern);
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
