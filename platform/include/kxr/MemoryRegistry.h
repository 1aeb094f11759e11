#pragma once

#include <kxr/RegistryBackend.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kxr {

// A registry held in memory: what the Linux registry serves the port map in, and the tests'
// registry (with the fault injection below). One root (HKEY_LOCAL_MACHINE), keys and typed
// values with raw bytes. Key and value names match without regard to ASCII case, as in the real
// registry; subkeys enumerate in name order (case ignored) and values in the order they were
// first set, as the real registry does. Paths are relative to the root; a leading "\" is
// allowed. Keys opened from it see later changes, and a removed key fails every call.
class MemoryRegistry : public RegistryBackend {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;

    // Creates the key and any missing parent.
    void AddKey(const std::string& path);
    // Creates the key if needed; replaces a value of the same name in place.
    void SetValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                  const std::string& data);
    void RemoveValue(const std::string& keyPath, const std::string& name);
    void RemoveKey(const std::string& path);

    // Fault injection. Reads of the value's data (not of its type and length alone) fail.
    void FailDataReads(const std::string& keyPath, const std::string& name);
    // The key's description (RegQueryInfoKeyA) cannot be read.
    void FailKeyInfo(const std::string& keyPath);
    // Runs before every value query, with the key path (as stored), the value name and whether
    // the data is read; it may change the registry, e.g. between a type test and the read.
    using QueryHook =
        std::function<void(const std::string& keyPath, const std::string& name, bool readsData)>;
    void SetQueryHook(QueryHook hook);
    // Keys opened from this registry and not yet closed (the root included).
    int OpenKeys() const;

    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kxr
