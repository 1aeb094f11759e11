#pragma once

#include "RegistryFixture.h"

#include <string>
#include <vector>

// The real registry under HKEY_LOCAL_MACHINE, for the shared registry cases: the device map
// and the enumeration tree live in a scratch key of their own ("\Software\KxrTest-<process>-<n>"),
// while driver class keys go where the cases put them, under the real class prefix. Every key
// the fixture had to create is removed with its subtree when the fixture is destroyed; keys
// that existed before are left as they were.
class WinRegistryFixture : public RegistryFixture {
public:
    WinRegistryFixture();
    ~WinRegistryFixture() override;
    WinRegistryFixture(const WinRegistryFixture&) = delete;
    WinRegistryFixture& operator=(const WinRegistryFixture&) = delete;

    std::string DeviceMapPath() const override { return scratch_ + "\\serialcomm"; }
    std::string EnumRoot() const override { return scratch_ + "\\enum"; }
    void AddKey(const std::string& path) override;
    void SetValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                  const std::string& data) override;
    std::shared_ptr<kxr::RegistryBackend> Backend() override;

    // The scratch key, as an absolute path.
    const std::string& ScratchPath() const { return scratch_; }
    // The topmost keys created so far, in creation order (absolute paths).
    const std::vector<std::string>& CreatedKeys() const { return created_; }

    // Whether a key exists, read straight from the registry; `path` is absolute.
    static bool KeyExists(const std::string& path);

private:
    // Whether `path` is one of the keys created so far or lies below one.
    bool Covered(const std::string& path) const;

    std::string scratch_;
    std::vector<std::string> created_;
};
