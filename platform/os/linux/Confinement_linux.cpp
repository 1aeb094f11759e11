/*
 * Tells whether the process runs in a snap or a flatpak, and under which name. OfThisProcess asks
 * the snap's environment first, then hands the flatpak's information file to FromFlatpakInfo; with
 * neither, the result keeps Kind::None.
 */
#include "Confinement_linux.h"

#include "Paths_linux.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kxr {

Confinement Confinement::FromFlatpakInfo(std::string_view info) {
    Confinement flatpak;
    flatpak.kind = Kind::Flatpak;
    std::string section;
    std::istringstream lines{std::string(info)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            section = line;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        // Only the first '=' splits, so a value may hold more of them. The devices value is
        // wrapped in semicolons below to match whole entries: "dri;all;" becomes ";dri;all;;",
        // which holds ";all;".
        const std::string value = line.substr(eq + 1);
        if (section == "[Application]" && key == "name")
            flatpak.name = value;
        // A list such as "dri;all;".
        if (section == "[Context]" && key == "devices")
            flatpak.deviceAccess = (";" + value + ";").find(";all;") != std::string::npos;
    }
    return flatpak;
}

Confinement Confinement::OfThisProcess() {
    // A SNAP_NAME that is set but empty counts as no snap.
    if (const char* snap = std::getenv("SNAP_NAME"); snap && *snap) {
        Confinement confinement;
        confinement.kind = Kind::Snap;
        confinement.name = snap;
        return confinement;
    }
    std::ifstream file(os::SystemPath("/.flatpak-info"));
    if (!file)
        return {};
    std::stringstream info;
    info << file.rdbuf();
    return FromFlatpakInfo(info.str());
}

} // namespace kxr
