/*
 * Reads registry keys and values through a backend that can be replaced. A TRegistry takes its
 * backend when it is made, OpenKeyReadOnly sets the current key, and the listing and reading
 * methods work on that key, giving empty or unknown results while none is open. The readers ask
 * for type and size first and for the data second; a failed second query, or data that does not
 * suit the reader, throws ERegistryException.
 */
#include <kxr/Exceptions.h>
#include <kxr/Registry.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kxr {

namespace {

// A static inside a function is made on first use, so it does not depend on the order in which
// files set up their globals.
std::shared_ptr<RegistryBackend>& OverrideBackend() {
    static std::shared_ptr<RegistryBackend> backend;
    return backend;
}

[[noreturn]] void InvalidType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

[[noreturn]] void ReadFailed(const std::string& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}

bool IsStringType(std::uint32_t type) {
    return type == RegType::Sz || type == RegType::ExpandSz;
}

// Types whose data ReadBinaryData refuses: the ones that have a reader of their own.
bool IsTypedData(std::uint32_t type) {
    return IsStringType(type) || type == RegType::Dword;
}

} // namespace

std::shared_ptr<RegistryBackend> DefaultRegistryBackend() {
    if (OverrideBackend())
        return OverrideBackend();
    return CreateSystemRegistryBackend();
}

// Affects only TRegistry objects made afterwards by default; a null backend brings the system's
// back.
void SetDefaultRegistryBackend(std::shared_ptr<RegistryBackend> backend) {
    OverrideBackend() = std::move(backend);
}

TRegistry::TRegistry() : TRegistry(DefaultRegistryBackend()) {}

TRegistry::TRegistry(std::shared_ptr<RegistryBackend> backend) : backend_(std::move(backend)) {}

TRegistry::~TRegistry() = default;

void TRegistry::RootKey(RegRoot root) {
    // Without this, a relative path would still continue from a key under the old root.
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKeyReadOnly(const std::string& path) {
    // "\A" starts at the root, "A" at the current key, or at the root when no key is open. The
    // test for empty comes first because front() needs a character.
    const bool relative = path.empty() || path.front() != '\\';
    const std::string sub = relative ? path : path.substr(1);

    std::unique_ptr<RegistryKey> key;
    if (relative && current_) {
        key = current_->OpenSubKey(sub);
    } else if (backend_) {
        if (auto root = backend_->OpenRoot(root_))
            key = root->OpenSubKey(sub);
    }
    // A failed opening leaves the current key as it was.
    if (!key)
        return false;
    current_ = std::move(key);
    return true;
}

void TRegistry::CloseKey() {
    current_.reset();
}

namespace {

// `count` is a pointer to a member: it picks the number of values or of subkeys, to match
// `enumerate`.
template <typename Enum>
void ListNames(RegistryKey* key, TStringList& list, std::uint32_t RegKeyInfo::*count,
               Enum enumerate) {
    // Cleared before anything can fail, so the caller never keeps names from an earlier key.
    list.Clear();
    RegKeyInfo info;
    if (!key || !key->QueryInfo(info))
        return;
    std::string name;
    for (std::uint32_t i = 0; i < info.*count; ++i) {
        // An entry removed while we enumerate ends the list rather than adding a stale name.
        if (!enumerate(*key, i, name))
            break;
        list.Add(name);
    }
}

} // namespace

void TRegistry::GetValueNames(TStringList& list) {
    ListNames(
        current_.get(), list, &RegKeyInfo::values,
        [](RegistryKey& k, std::uint32_t i, std::string& n) { return k.EnumValueName(i, n); });
}

void TRegistry::GetKeyNames(TStringList& list) {
    ListNames(current_.get(), list, &RegKeyInfo::subKeys,
              [](RegistryKey& k, std::uint32_t i, std::string& n) { return k.EnumKeyName(i, n); });
}

bool TRegistry::HasSubKeys() {
    RegKeyInfo info;
    return current_ && current_->QueryInfo(info) && info.subKeys > 0;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
    std::uint32_t type = RegType::None;
    std::uint32_t size = 0;
    // With a null buffer only the type and size are asked for.
    if (!current_ || current_->QueryValue(name, type, size, nullptr) != RegStatus::Ok)
        return rdUnknown;
    switch (type) {
    case RegType::Sz:
        return rdString;
    case RegType::ExpandSz:
        return rdExpandString;
    case RegType::Dword:
        return rdInteger;
    case RegType::Binary:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

std::string TRegistry::ReadString(const std::string& name) {
    std::uint32_t type = RegType::None;
    std::uint32_t size = 0;
    // An empty value returns here before its type is looked at, so even empty binary data gives an
    // empty string and no exception.
    if (!current_ || current_->QueryValue(name, type, size, nullptr) != RegStatus::Ok || size == 0)
        return {};

    std::vector<char> data(size);
    // `size` goes in as the room in `data`; a value that has grown since the first query does not
    // fit, and the read throws.
    if (current_->QueryValue(name, type, size, data.data()) != RegStatus::Ok)
        ReadFailed(name);
    // Judged by the second query's type, the one that belongs to the data just read.
    if (!IsStringType(type))
        InvalidType(name);
    // Keeps the search below inside the vector, whatever size came back.
    const std::size_t length = std::min<std::size_t>(size, data.size());
    // The text ends at the first zero byte: "AB\0\0" gives "AB". Data without a zero is taken
    // whole.
    const void* zero = std::memchr(data.data(), 0, length);
    return std::string(data.data(), zero ? static_cast<const char*>(zero) - data.data() : length);
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, std::size_t size) {
    std::uint32_t type = RegType::None;
    std::uint32_t length = 0;
    if (!current_ || current_->QueryValue(name, type, length, nullptr) != RegStatus::Ok)
        return 0;
    // Thrown before the caller's buffer is touched. A missing value has already returned 0 above.
    if (IsTypedData(type) || length > size)
        InvalidType(name);

    // The value may change between the two queries: the second answer is the one that counts.
    std::uint32_t capacity = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    // `capacity` goes in as the buffer's room and comes back as the number of bytes read.
    if (current_->QueryValue(name, type, capacity, static_cast<char*>(buffer)) != RegStatus::Ok)
        ReadFailed(name);
    // The type may have changed since the first query; in that case the buffer has already been
    // written to when this throws.
    if (IsTypedData(type))
        InvalidType(name);
    return static_cast<int>(capacity);
}

} // namespace kxr
