#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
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
