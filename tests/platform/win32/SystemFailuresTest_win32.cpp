// A system call that the backend cannot do without fails where it happens, with the system's own
// words: a timer whose window cannot be made would otherwise never fire (and whoever waits for it,
// a command's deadline, would wait for ever), and a control without its window would show and do
// nothing.
#include "WindowClasses_win32.h"

#include <kxr/Edit.h>
#include <kxr/Exceptions.h>
#include <kxr/Form.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>
#include <kxr/SpeedButton.h>
#include <kxr/Timer.h>

#include <functional>
#include <gtest/gtest.h>
#include <windows.h>

using namespace kxr;

namespace {

// While it lives, the system refuses to make any window on this thread (a CBT hook's answer).
class NoNewWindows {
public:
    NoNewWindows() : hook_(SetWindowsHookExW(WH_CBT, &Refuse, nullptr, GetCurrentThreadId())) {}
    ~NoNewWindows() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
    }
    NoNewWindows(const NoNewWindows&) = delete;
    NoNewWindows& operator=(const NoNewWindows&) = delete;
    bool Active() const { return hook_ != nullptr; }

private:
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND)
            return 1;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_;
};

TEST(SystemFailures, WhatCannotHaveItsWindowFailsLoudlyNamingTheCall) {
    TForm parent;
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a timer", [] { TTimer timer(nullptr); }},
        {"a form", [] { TForm form; }},
        {"a label", [&] { new TLabel(&parent); }},
        {"an edit box", [&] { new TEdit(&parent); }},
        {"a rich edit", [&] { new TRichEdit(&parent); }},
        {"a speed button", [&] { new TSpeedButton(&parent); }},
        {"a panel", [&] { new TPanel(&parent); }},
    };
    for (const auto& c : cases) {
        const NoNewWindows refused;
        ASSERT_TRUE(refused.Active());
        try {
            c.make();
            ADD_FAILURE() << c.what << " was made without its window";
        } catch (const ESystemError& e) {
            EXPECT_EQ(e.Message().rfind(std::string("CreateWindowExW for ") + c.what + ": ", 0), 0u)
                << e.Message();
        }
    }
    // Nothing half made was left on the form.
    EXPECT_EQ(parent.ComponentCount(), 0);
}

// Every window class of the program is registered one way: once more is as good as once, and a
// class the system refuses fails loudly, naming the call and what the class is for.
TEST(SystemFailures, AWindowClassIsRegisteredOnceOrFailsNamingTheCall) {
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = L"KxrTestRegisteredTwice";
    win32::RegisterWindowClass(windowClass, "a test's window");
    EXPECT_NO_THROW(win32::RegisterWindowClass(windowClass, "a test's window"));
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"KxrTestRegisteredTwice", &known));

    WNDCLASSEXW refused = windowClass;
    refused.lpszClassName = L"KxrTestRefused";
    refused.cbClsExtra = -1; // no class can have that
    try {
        win32::RegisterWindowClass(refused, "a refused class");
        ADD_FAILURE() << "a class with a negative size was registered";
    } catch (const ESystemError& e) {
        EXPECT_EQ(e.Message().rfind("RegisterClassExW for a refused class: ", 0), 0u)
            << e.Message();
    }
}

} // namespace
