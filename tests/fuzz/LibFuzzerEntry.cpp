// The entry point of a libFuzzer program: the one target linked into it.
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzTarget* const target = [] {
        if (FuzzTarget::All().size() != 1) {
            std::fprintf(stderr, "A fuzz program holds exactly one target, not %zu\n",
                         FuzzTarget::All().size());
            std::abort();
        }
        return FuzzTarget::All().front();
    }();
    (*target)(data, size);
    return 0;
}
