#include "FuzzTarget.h"

#include <cstdio>

namespace {
std::vector<const FuzzTarget*>& Registered() {
    static std::vector<const FuzzTarget*> targets;
    return targets;
}
} // namespace

FuzzTarget::FuzzTarget(std::string name, Run run) : name_(std::move(name)), run_(std::move(run)) {
    Registered().push_back(this);
}

const std::vector<const FuzzTarget*>& FuzzTarget::All() {
    return Registered();
}

std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        }
    }
    return text;
}
