/*
 * Keeps the registered targets in a function-local static, so the list exists whenever a
 * namespace-scope target registers during static initialization.
 */
#include "FuzzTarget.h"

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
