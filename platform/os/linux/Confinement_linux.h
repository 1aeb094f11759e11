#pragma once

#include <string>
#include <string_view>

namespace kxr {

// Whether this program runs confined in a snap or a flatpak, whose sandboxes hide serial
// devices unless they were let in.
struct Confinement {
    enum class Kind { None, Snap, Flatpak };
    Kind kind = Kind::None;
    std::string name;          // the snap's or the flatpak's
    bool deviceAccess = false; // a flatpak given every device (--device=all)

    // As this process runs: the snap's environment (SNAP_NAME), the flatpak's information file
    // (/.flatpak-info, read through SystemPath).
    static Confinement OfThisProcess();
    // A flatpak's information file ("[Application]\nname=...\n[Context]\ndevices=all;\n").
    static Confinement FromFlatpakInfo(std::string_view info);
};

} // namespace kxr
