#pragma once

#include <kxr/RegistryKey.h>

#include <memory>

namespace kxr {

// The root keys the program reads from.
enum class RegRoot : std::uint32_t {
    LocalMachine = 0x80000002u,
};

// A registry: the real one on Windows, the port map on Linux, or one held in memory for tests.
class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;
    // The root key itself, open for reading; nullptr when the backend has no such root.
    virtual std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) = 0;
};

// The backend that a default-constructed TRegistry uses: the one set by
// SetDefaultRegistryBackend, or else the system's (CreateSystemRegistryBackend).
std::shared_ptr<RegistryBackend> DefaultRegistryBackend();
// Test seam: every TRegistry created afterwards reads `backend`; nullptr restores the system's.
void SetDefaultRegistryBackend(std::shared_ptr<RegistryBackend> backend);
// The system's registry, per OS: advapi32 on Windows, the port map on Linux.
std::shared_ptr<RegistryBackend> CreateSystemRegistryBackend();

} // namespace kxr
