#pragma once

#include <functional>

namespace kxr {

// The root of the stand-in's classes: what an event handler is given as its Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace kxr
