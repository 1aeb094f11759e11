#pragma once

#include <concepts>
#include <string>
#include <string_view>

// A property of the reader that the input broke: in a libFuzzer program this aborts after
// printing `what`; in the replay test it throws PropertyBroken, which is no std::exception so
// that a target's own handlers never take it for the reader's.
void Require(bool holds, std::string_view what);

struct PropertyBroken {
    std::string what;
};

// Bytes in a message: printable ASCII as is, anything else as \xNN.
std::string Printable(std::string_view bytes);

// Whether `text` holds a control character that would act on a terminal: C0, DEL, or C1 as
// UTF-8 encodes it (a message of kxr-check's must hold none).
bool HoldsControl(std::string_view text);

// Require with a message made only when the property is broken: the checks run millions of
// times, and most messages show the input.
template <typename Describe>
requires std::invocable<Describe>
void Require(bool holds, Describe&& describe) {
    if (!holds)
        Require(false, std::string(describe()));
}
