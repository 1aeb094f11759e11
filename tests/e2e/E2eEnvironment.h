#pragma once

#include "ChildProcess.h"
#include "ScratchFolder.h"

#include <string>

// A world of its own for one end-to-end test: a temporary XDG_RUNTIME_DIR with its links
// folder, so neither the user's links nor the machine's serial ports are seen or touched.
class E2eEnvironment {
public:
    E2eEnvironment();
    E2eEnvironment(const E2eEnvironment&) = delete;
    E2eEnvironment& operator=(const E2eEnvironment&) = delete;

    const std::string& RuntimeDir() const { return runtime_.Path(); }
    std::string LinksFolder() const { return runtime_.Path() + "/kxr-com"; }
    // Links `device` into the folder as `name` (com1, COM3...).
    void Link(const std::string& name, const std::string& device) const;
    // The variables that every program of the test runs with: the temporary runtime folder,
    // the port map limited to links, and the offscreen window platform.
    ChildProcess::Env Env() const;

    // The programs under test: this build's, or with KXR_E2E_BIN_DIR set, the ones installed
    // in that folder.
    static std::string SimBinary();
    static std::string ConsoleBinary();
    static std::string RunScript();

private:
    ScratchFolder runtime_{"kxr-e2e"}; // 0700, as a runtime folder must be
};
