#pragma once

#include "RegistryBackend.h"

// The Windows registry itself, through advapi32, opened for reading only. Names and data
// pass through the ANSI (…A) calls, so texts arrive in the system's ANSI code page.
class WinRegistry : public RegistryBackend {
public:
    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override;
};
