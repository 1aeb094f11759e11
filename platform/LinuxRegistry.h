#pragma once

#include "RegistryBackend.h"

// The registry as Linux stands in for it: only the key "\hardware\devicemap\serialcomm" (and
// its parents), whose REG_SZ values "\Device\Serial<N-1>" = "COM<N>" come from the port map
// (LinuxPortMap), read when the root is opened. Every other key is missing.
class LinuxRegistry : public RegistryBackend {
public:
    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override;
};
