#pragma once

#include <memory>
#include <string>
#include <string_view>

// A regular expression of a test plan, matched over a whole text (a reply, an identity value).
// ECMAScript syntax, without back-references, run by the standard library's breadth-first
// matcher: its time grows with the text's length times the pattern's size and its stack with
// the pattern's size alone, never with the text, so a keyboard's reply cannot make a match take
// exponential time or overflow the stack. The pattern is bounded (MaxPatternLength characters,
// MaxStates states once compiled) and so is the text tried (MaxTextLength bytes).
class PlanRegex {
public:
    static constexpr std::size_t MaxPatternLength = 1000;
    static constexpr int MaxStates = 2000;
    static constexpr std::size_t MaxTextLength = 4096;

    ~PlanRegex();
    PlanRegex(const PlanRegex&) = delete;
    PlanRegex& operator=(const PlanRegex&) = delete;

    // Compiles `pattern`. Throws std::invalid_argument saying what is wrong with it, in words
    // for a person, when the library refuses it or it is beyond the bounds.
    static std::shared_ptr<const PlanRegex> Compile(const std::string& pattern);

    const std::string& Pattern() const { return pattern_; }
    // Whether the whole of `text` matches; false for a text longer than MaxTextLength.
    bool Matches(std::string_view text) const;

private:
    struct Compiled;
    explicit PlanRegex(std::string pattern);

    std::string pattern_;
    std::unique_ptr<Compiled> compiled_;
};
