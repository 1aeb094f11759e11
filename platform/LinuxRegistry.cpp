#include "LinuxRegistry.h"

#include "LinuxPortMap.h"
#include "MemoryRegistry.h"

#include <string>

// Each open of the root takes a snapshot of the port map, so the names enumerated from one
// open key never change under the reader.
std::unique_ptr<RegistryKey> LinuxRegistry::OpenRoot(RegRoot root) {
    if (root != RegRoot::LocalMachine)
        return nullptr;
    auto snapshot = std::make_shared<MemoryRegistry>();
    const std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    snapshot->AddKey(key);
    const LinuxPortMap map = LinuxPortMap::Current();
    for (const auto& entry : map.Devices()) {
        const int number = entry.first;
        // REG_SZ data carries its terminating zero, as the real registry stores it.
        std::string data = "COM" + std::to_string(number);
        data.push_back('\0');
        snapshot->SetValue(key, "\\Device\\Serial" + std::to_string(number - 1), RegType::Sz, data);
    }
    return snapshot->OpenRoot(root);
}
