// The registry as Linux stands in for it: only the key "\hardware\devicemap\serialcomm" (and
// its parents), whose REG_SZ values "\Device\Serial<N-1>" = "COM<N>" come from the port map.
// Every other key is missing.
#include "PortMap_linux.h"

#include <kxr/ComDevicePath.h>
#include <kxr/MemoryRegistry.h>
#include <kxr/RegistryBackend.h>

#include <string>

namespace kxr {

namespace {

class PortMapRegistry : public RegistryBackend {
public:
    // Each open of the root takes a snapshot of the port map, so the names enumerated from one
    // open key never change under the reader.
    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override {
        if (root != RegRoot::LocalMachine)
            return nullptr;
        auto snapshot = std::make_shared<MemoryRegistry>();
        const std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
        snapshot->AddKey(key);
        const PortMap map = PortMap::Current();
        PortMap::NoteListed(map);
        for (const auto& [number, device] : map.Devices()) {
            // REG_SZ data carries its terminating zero, as the real registry stores it.
            std::string data = ComName(number);
            data.push_back('\0');
            snapshot->SetValue(key, "\\Device\\Serial" + std::to_string(number - 1), RegType::Sz,
                               data);
        }
        return snapshot->OpenRoot(root);
    }
};

} // namespace

std::shared_ptr<RegistryBackend> CreateSystemRegistryBackend() {
    return std::make_shared<PortMapRegistry>();
}

} // namespace kxr
