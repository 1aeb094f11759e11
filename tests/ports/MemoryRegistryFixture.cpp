/*
 * Runs the shared registry cases in memory: AddKey and SetValue write to the same MemoryRegistry
 * that Backend hands out for reading, and its content disappears with the last shared_ptr to it,
 * so the fixture needs no clean-up code of its own.
 */
#include "RegistryFixture.h"

#include <kxr/MemoryRegistry.h>

using namespace kxr;

namespace {

class MemoryRegistryFixture : public RegistryFixture {
public:
    std::string DeviceMapPath() const override { return "\\hardware\\devicemap\\serialcomm"; }
    std::string EnumRoot() const override { return "\\enum"; }
    void AddKey(const std::string& path) override { registry_->AddKey(path); }
    void SetValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                  const std::string& data) override {
        registry_->SetValue(keyPath, name, type, data);
    }
    std::shared_ptr<RegistryBackend> Backend() override { return registry_; }

private:
    std::shared_ptr<MemoryRegistry> registry_ = std::make_shared<MemoryRegistry>();
};

} // namespace

std::unique_ptr<RegistryFixture> MakeRegistryFixture() {
    return std::make_unique<MemoryRegistryFixture>();
}
