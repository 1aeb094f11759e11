// Every fuzz target over its corpus (tests/fuzz/corpus/<target>/): the seeds taken from the
// tests' own cases, the inputs that found a fault, and what long campaigns kept. A broken
// property names the file; a crash ends the program under the sanitizers of the build.
#include "FuzzTarget.h"
#include "Property.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const FuzzTarget* target : FuzzTarget::All())
        names.push_back(target->Name());
    return names;
}

const FuzzTarget& Target(const std::string& name) {
    for (const FuzzTarget* target : FuzzTarget::All()) {
        if (target->Name() == name)
            return *target;
    }
    throw std::runtime_error("no fuzz target " + name);
}

std::vector<fs::path> CorpusFiles(const std::string& name) {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(KXR_FUZZ_CORPUS_DIR) / name;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CorpusReplay : public testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryInputKeepsTheProperties) {
    const FuzzTarget& target = Target(GetParam());
    const std::vector<fs::path> files = CorpusFiles(GetParam());
    // A target without a corpus would replay nothing and pass.
    ASSERT_FALSE(files.empty()) << "no corpus in " << KXR_FUZZ_CORPUS_DIR << "/" << GetParam();
    for (const fs::path& file : files) {
        const std::string input = Contents(file);
        try {
            target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        } catch (const PropertyBroken& broken) {
            ADD_FAILURE() << file.filename().string() << ": " << broken.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(TargetNames()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
