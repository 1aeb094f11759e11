/*
 * Keeps a registry tree in memory and answers registry calls from it, with failures that can be
 * arranged for chosen keys and values. MemoryRegistry's methods build and change the tree, and
 * OpenRoot gives the first MemoryKey, from which further keys are opened. The registry and its
 * keys share one State, so a change shows at once through keys already open, and the State lives
 * until its last owner goes. Each call on a key finds its node again from the root. The State has
 * no lock: callers on several threads must take turns.
 */
#include <kxr/MemoryRegistry.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace kxr {

namespace {

// Upper case, as the real registry compares names (it decides where "_" sorts).
std::string Fold(std::string text) {
    // Only ASCII letters are folded; other bytes must match exactly.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The path's parts, without empty ones (so leading, trailing and doubled "\" do not matter).
std::vector<std::string> Split(const std::string& path) {
    // "\A\\B\" gives "A" and "B"; an empty path gives no parts, which stands for the root.
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

struct Value {
    std::string name;
    std::uint32_t type = RegType::None;
    std::string data;
};

} // namespace

struct MemoryRegistry::State {
    struct Node {
        std::string name;
        // Keyed by the folded name, so subkeys enumerate in name order with case ignored.
        std::map<std::string, std::unique_ptr<Node>> subKeys;
        // Kept in the order they were first set; EnumValueName's index is the position in this
        // vector.
        std::vector<Value> values;
        // Makes QueryInfo fail while the key's other calls go on working.
        bool failInfo = false;
        std::set<std::string> failReads; // folded value names
    };

    Node root;
    QueryHook hook;
    // Raised and lowered by MemoryKey's constructor and destructor.
    int openKeys = 0;

    // The node at the folded parts, or nullptr.
    Node* Find(const std::vector<std::string>& parts) {
        Node* node = &root;
        for (const std::string& part : parts) {
            auto it = node->subKeys.find(Fold(part));
            if (it == node->subKeys.end())
                return nullptr;
            node = it->second.get();
        }
        return node;
    }

    // Creates whatever nodes the path lacks. A node that exists keeps the spelling it was first
    // given.
    Node& Make(const std::vector<std::string>& parts) {
        Node* node = &root;
        for (const std::string& part : parts) {
            // The map adds an empty pointer for a new name, so it must be filled before anything
            // walks the tree.
            auto& child = node->subKeys[Fold(part)];
            if (!child) {
                child = std::make_unique<Node>();
                child->name = part;
            }
            node = child.get();
        }
        return *node;
    }

    // The pointer leads into the node's vector: adding or removing a value there can make it
    // invalid.
    static Value* FindValue(Node& node, const std::string& name) {
        const std::string folded = Fold(name);
        for (Value& v : node.values) {
            if (Fold(v.name) == folded)
                return &v;
        }
        return nullptr;
    }
};

namespace {

using State = MemoryRegistry::State;

std::string Join(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& p : parts)
        path += (path.empty() ? "" : "\\") + p;
    return path;
}

// A key holds its path, not its node: the node may be removed while the key is open, and
// every call then fails as on a deleted key.
class MemoryKey : public RegistryKey {
public:
    // The shared State lets a key outlive the MemoryRegistry that gave it.
    MemoryKey(std::shared_ptr<State> state, std::vector<std::string> parts)
        : state_(std::move(state)), parts_(std::move(parts)) {
        ++state_->openKeys;
    }
    ~MemoryKey() override { --state_->openKeys; }

    // The path continues from this key, even with a leading "\"; an empty one opens the same key
    // again.
    std::unique_ptr<RegistryKey> OpenSubKey(const std::string& path) override {
        std::vector<std::string> parts = parts_;
        for (std::string& p : Split(path))
            parts.push_back(std::move(p));
        // Checked before a MemoryKey is made, so a failed opening never touches the count of open
        // keys.
        if (!state_->Find(parts))
            return nullptr;
        return std::make_unique<MemoryKey>(state_, std::move(parts));
    }

    bool QueryInfo(RegKeyInfo& info) override {
        State::Node* node = state_->Find(parts_);
        if (!node || node->failInfo)
            return false;
        info.subKeys = static_cast<std::uint32_t>(node->subKeys.size());
        info.values = static_cast<std::uint32_t>(node->values.size());
        return true;
    }

    // Removing a value moves the later ones down by one index.
    bool EnumValueName(std::uint32_t index, std::string& name) override {
        State::Node* node = state_->Find(parts_);
        if (!node || index >= node->values.size())
            return false;
        name = node->values[index].name;
        return true;
    }

    bool EnumKeyName(std::uint32_t index, std::string& name) override {
        State::Node* node = state_->Find(parts_);
        if (!node || index >= node->subKeys.size())
            return false;
        auto it = node->subKeys.begin();
        // A map has no access by index, so this walks from the first subkey; the check above keeps
        // it within the map.
        std::advance(it, index);
        // The name as it was given, not the folded one that is the map's key.
        name = it->second->name;
        return true;
    }

    // `size` is the buffer's room on entry and the data's length on return. A null buffer asks for
    // the type and length only.
    RegStatus QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size,
                         char* buffer) override {
        // A copy: the hook may replace itself.
        if (MemoryRegistry::QueryHook hook = state_->hook)
            hook(Join(parts_), name, buffer != nullptr);
        // Looked up after the hook has run, because the hook may change or remove the key or
        // value. That lets a value change between a caller's size query and its data query.
        State::Node* node = state_->Find(parts_);
        if (!node)
            return RegStatus::Failed;
        Value* value = State::FindValue(*node, name);
        if (!value)
            return RegStatus::NotFound;
        // The size query still succeeds, so the caller meets the failure only when it fetches the
        // data.
        if (buffer && node->failReads.count(Fold(name)))
            return RegStatus::Failed;
        type = value->type;
        const auto length = static_cast<std::uint32_t>(value->data.size());
        if (buffer) {
            // Ten bytes of data with room for four: nothing is copied, `size` becomes 10 and the
            // answer is MoreData.
            if (length > size) {
                size = length;
                return RegStatus::MoreData;
            }
            std::memcpy(buffer, value->data.data(), length);
        }
        size = length;
        return RegStatus::Ok;
    }

private:
    std::shared_ptr<State> state_;
    std::vector<std::string> parts_;
};

} // namespace

MemoryRegistry::MemoryRegistry() : state_(std::make_shared<State>()) {}

MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::AddKey(const std::string& path) {
    state_->Make(Split(path));
}

void MemoryRegistry::SetValue(const std::string& keyPath, const std::string& name,
                              std::uint32_t type, const std::string& data) {
    State::Node& node = state_->Make(Split(keyPath));
    // A value that exists keeps its place and its first spelling; only type and data are replaced.
    if (Value* value = State::FindValue(node, name)) {
        value->type = type;
        value->data = data;
    } else {
        node.values.push_back(Value{name, type, data});
    }
}

void MemoryRegistry::RemoveValue(const std::string& keyPath, const std::string& name) {
    if (State::Node* node = state_->Find(Split(keyPath))) {
        const std::string folded = Fold(name);
        std::erase_if(node->values, [&](const Value& v) { return Fold(v.name) == folded; });
    }
}

void MemoryRegistry::RemoveKey(const std::string& path) {
    std::vector<std::string> parts = Split(path);
    // The root itself cannot be removed.
    if (parts.empty())
        return;
    const std::string last = Fold(parts.back());
    parts.pop_back();
    // The whole subtree goes with the node. Keys open in it fail from then on, but work again if
    // the same path is added later, since they hold only the path.
    if (State::Node* parent = state_->Find(parts))
        parent->subKeys.erase(last);
}

void MemoryRegistry::FailDataReads(const std::string& keyPath, const std::string& name) {
    // The key is created if need be, and the value need not exist yet: the name is kept apart from
    // the values.
    state_->Make(Split(keyPath)).failReads.insert(Fold(name));
}

void MemoryRegistry::FailKeyInfo(const std::string& keyPath) {
    state_->Make(Split(keyPath)).failInfo = true;
}

// An empty hook switches the calls off.
void MemoryRegistry::SetQueryHook(QueryHook hook) {
    state_->hook = std::move(hook);
}

int MemoryRegistry::OpenKeys() const {
    return state_->openKeys;
}

std::unique_ptr<RegistryKey> MemoryRegistry::OpenRoot(RegRoot root) {
    // Only LocalMachine has a tree here; other roots cannot be opened.
    if (root != RegRoot::LocalMachine)
        return nullptr;
    return std::make_unique<MemoryKey>(state_, std::vector<std::string>{});
}

} // namespace kxr
