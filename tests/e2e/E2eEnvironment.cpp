/*
 * Gives a test its private links folder and picks the program files it starts. The links only
 * matter to programs run with the variables from Env(), which point them at the same temporary
 * folder.
 */
#include "E2eEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

E2eEnvironment::E2eEnvironment() {
    fs::create_directory(LinksFolder());
}

void E2eEnvironment::Link(const std::string& name, const std::string& device) const {
    // Throws if the name is already there; the device itself need not exist yet.
    fs::create_symlink(device, LinksFolder() + "/" + name);
}

ChildProcess::Env E2eEnvironment::Env() const {
    return {{"XDG_RUNTIME_DIR", runtime_.Path()},
            {"KXR_PORTMAP_LINKS_ONLY", "1"},
            {"QT_QPA_PLATFORM", "offscreen"}};
}

namespace {
// The programs of this build, or, with KXR_E2E_BIN_DIR set, those installed there (the release
// package's, for instance).
std::string Program(const char* built, const char* name) {
    const char* installed = std::getenv("KXR_E2E_BIN_DIR");
    // Empty counts as unset: otherwise the path would become "/kxr-sim", at the root.
    if (installed && *installed)
        return std::string(installed) + "/" + name;
    return built;
}
} // namespace

std::string E2eEnvironment::SimBinary() {
    return Program(KXR_SIM_BINARY, "kxr-sim");
}

std::string E2eEnvironment::ConsoleBinary() {
    return Program(KXR_CONSOLE_BINARY, "kxr-vcom-test");
}

std::string E2eEnvironment::RunScript() {
    return KXR_RUN_SCRIPT;
}
