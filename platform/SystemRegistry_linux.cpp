/*
 * Makes a new LinuxRegistry for each call, shared through the pointer.
 */
#include "LinuxRegistry.h"
#include "RegistryBackend.h"

std::shared_ptr<RegistryBackend> CreateSystemRegistryBackend() {
    return std::make_shared<LinuxRegistry>();
}
