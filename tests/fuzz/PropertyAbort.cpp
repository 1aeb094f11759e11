// Require in a libFuzzer program: a broken property is a crash, so that libFuzzer writes the
// input out and stops (or, with -fork, notes it and goes on).
#include "Property.h"

#include <cstdio>
#include <cstdlib>

void Require(bool holds, std::string_view what) {
    if (holds)
        return;
    std::fprintf(stderr, "Property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}
