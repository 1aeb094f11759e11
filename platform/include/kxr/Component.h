#pragma once

#include <kxr/Object.h>

#include <string>
#include <vector>

namespace kxr {

// A component has an owner, which destroys it: a form owns its controls, its timer and its
// serial port. An owned component that is destroyed first leaves its owner's list. Owners are
// destroyed after what they own, newest first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    // The name the layout gives it; it appears in some error messages.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    // The components it owns, oldest first.
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

protected:
    // Destroys the owned components, newest first. A class whose components live inside
    // something it is about to let go of (a window) calls it before doing so.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
    std::string name_;
};

} // namespace kxr
