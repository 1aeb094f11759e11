#include "NativeControl_win32.h"

#include <kxr/Edit.h>
#include <kxr/ErrorBox.h>
#include <kxr/WinControl.h>

namespace kxr {

namespace {

// An edit control with a sunken border, scrolling sideways as the text grows.
struct EditNative : detail::NativeControl {
    EditNative(TEdit& edit, HWND parent) : NativeControl(edit), edit(edit) {
        Attach(CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0, 0, 0,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr),
               true);
        // No length limit: what the user types is sent as typed, however long. (0 is the
        // largest the control allows, not none.)
        if (window)
            SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
    }

    bool KeyPress(char& key) override {
        if (edit.OnKeyPress)
            Guarded([&] { edit.OnKeyPress(&edit, key); });
        return key != 0;
    }

    bool TakesParentColour() const override { return false; }

    TEdit& edit;
};

} // namespace

TEdit::TEdit(TWinControl* parent)
    : TControl(parent, std::make_unique<EditNative>(*this, win32::ClientOf(parent))) {
    SetTabStop(true);
}

TEdit::~TEdit() = default;

std::string TEdit::Text() const {
    HWND window = win32::WindowOf(*this);
    if (!window)
        return {};
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return win32::Ansi(text);
}

void TEdit::SetText(const std::string& text) {
    if (HWND window = win32::WindowOf(*this))
        SetWindowTextW(window, win32::Wide(text).c_str());
}

} // namespace kxr
