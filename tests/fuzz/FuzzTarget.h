#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A fuzz target: one reader of outside bytes, fed one input at a time, which checks the
// reader's properties with Require. Each target file registers itself with a FuzzTarget object
// and is built two ways (tests/fuzz/CMakeLists.txt): into a libFuzzer program of its own, where
// a broken property aborts so that libFuzzer keeps the input as a crash; and into the replay
// test of the normal build, which runs every target over its corpus (tests/fuzz/corpus/<name>)
// and reports a broken property as a test failure.
class FuzzTarget {
public:
    using Run = std::function<void(const std::uint8_t* data, std::size_t size)>;

    FuzzTarget(std::string name, Run run);

    const std::string& Name() const { return name_; }
    void operator()(const std::uint8_t* data, std::size_t size) const { run_(data, size); }

    // Every target linked into this program, in the order they registered.
    static const std::vector<const FuzzTarget*>& All();

private:
    std::string name_;
    Run run_;
};

// A property of the reader that the input broke: in a libFuzzer program this aborts after
// printing `what`; in the replay test it throws PropertyBroken, which is no std::exception so
// that a target's own handlers never take it for the reader's.
void Require(bool holds, std::string_view what);

struct PropertyBroken {
    std::string what;
};

// Bytes in a message: printable ASCII as is, anything else as \xNN.
std::string Printable(std::string_view bytes);

// Require with a message made only when the property is broken: the checks run millions of
// times, and most messages show the input.
template <typename Describe>
requires std::invocable<Describe>
void Require(bool holds, Describe&& describe) {
    if (!holds)
        Require(false, std::string(describe()));
}
