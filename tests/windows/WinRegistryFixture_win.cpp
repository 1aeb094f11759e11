#include "WinRegistryFixture_win.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <windows.h>

using namespace kxr;

namespace {

// The path below HKEY_LOCAL_MACHINE, without the leading "\".
std::string Relative(const std::string& path) {
    return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

[[noreturn]] void Fail(const std::string& what, LONG result) {
    throw std::runtime_error(what + " failed with error " + std::to_string(result));
}

} // namespace

bool WinRegistryFixture::Covered(const std::string& path) const {
    for (const std::string& key : created_) {
        if (path.size() >= key.size() && (path.size() == key.size() || path[key.size()] == '\\') &&
            lstrcmpiA(path.substr(0, key.size()).c_str(), key.c_str()) == 0)
            return true;
    }
    return false;
}

bool WinRegistryFixture::KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Relative(path).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

WinRegistryFixture::WinRegistryFixture() {
    // Each test runs in a process of its own, and one process may make several fixtures.
    static int count = 0;
    scratch_ = "\\Software\\KxrTest-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++count);
    AddKey(scratch_);
}

WinRegistryFixture::~WinRegistryFixture() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        const LONG result = RegDeleteTreeA(HKEY_LOCAL_MACHINE, Relative(*it).c_str());
        // A destructor cannot throw: a key left behind is reported as a test failure.
        EXPECT_EQ(result, ERROR_SUCCESS) << "could not remove " << *it;
    }
}

void WinRegistryFixture::AddKey(const std::string& path) {
    const std::string relative = Relative(path);
    // Remember the first part of the path that does not exist yet: removing it removes all
    // that this call creates, and nothing that was there before.
    for (std::size_t end = 0; end != std::string::npos;) {
        end = relative.find('\\', end + 1);
        const std::string prefix = "\\" + relative.substr(0, end);
        if (!KeyExists(prefix)) {
            if (!Covered(prefix))
                created_.push_back(prefix);
            break;
        }
    }
    HKEY key = nullptr;
    const LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, relative.c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        Fail("RegCreateKeyExA " + path, result);
    RegCloseKey(key);
}

void WinRegistryFixture::SetValue(const std::string& keyPath, const std::string& name,
                                  std::uint32_t type, const std::string& data) {
    AddKey(keyPath);
    HKEY key = nullptr;
    LONG result =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, Relative(keyPath).c_str(), 0, KEY_SET_VALUE, &key);
    if (result != ERROR_SUCCESS)
        Fail("RegOpenKeyExA " + keyPath, result);
    result = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        Fail("RegSetValueExA " + keyPath + " " + name, result);
}

std::shared_ptr<RegistryBackend> WinRegistryFixture::Backend() {
    return CreateSystemRegistryBackend();
}

std::unique_ptr<RegistryFixture> MakeRegistryFixture() {
    return std::make_unique<WinRegistryFixture>();
}
