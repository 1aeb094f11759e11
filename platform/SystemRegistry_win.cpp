/*
 * Makes a new WinRegistry for each call, shared through the pointer.
 */
#include "RegistryBackend.h"
#include "WinRegistry.h"

std::shared_ptr<RegistryBackend> CreateSystemRegistryBackend() {
    return std::make_shared<WinRegistry>();
}
