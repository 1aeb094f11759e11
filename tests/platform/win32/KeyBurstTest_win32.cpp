// Keys typed faster than the edit box takes them go in as one burst: the box takes its own
// waiting keys, and nothing else, from inside the key it is handling. A message that waits
// meanwhile (a data-received event, a box) runs afterwards, from the loop, never nested in a key.
#include "NativeControl_win32.h"
#include "UiDriver.h"

#include <kxr/Edit.h>
#include <kxr/Form.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <vector>

using namespace kxr;

namespace {

constexpr UINT kOther = WM_APP + 77;
constexpr UINT_PTR kWatch = 77;

// How deep the box's WM_CHAR handling is at this moment, and at what depth the other message ran.
struct Nesting {
    int depth = 0;
    std::vector<int> otherRanAt;
};

LRESULT CALLBACK CountKeyDepth(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    auto& nesting = *reinterpret_cast<Nesting*>(data);
    if (message != WM_CHAR)
        return DefSubclassProc(window, message, wParam, lParam);
    ++nesting.depth;
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    --nesting.depth;
    return result;
}

LRESULT CALLBACK NoteOther(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data) {
    auto& nesting = *reinterpret_cast<Nesting*>(data);
    if (message == kOther) {
        nesting.otherRanAt.push_back(nesting.depth);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST(KeyBurst, NothingButTheBoxsOwnKeysRunsInsideAKey) {
    UiDriver& ui = UiDriver::Get();
    TForm form;
    form.SetBounds(0, 0, 400, 200);
    auto* edit = new TEdit(&form);
    edit->SetBounds(8, 8, 300, 19);
    form.Show();
    HWND box = win32::WindowOf(*edit);
    HWND window = win32::WindowOf(form);
    Nesting nesting;
    // Installed after the control's own: these run first, around it.
    ASSERT_TRUE(
        SetWindowSubclass(box, CountKeyDepth, kWatch, reinterpret_cast<DWORD_PTR>(&nesting)));
    ASSERT_TRUE(
        SetWindowSubclass(window, NoteOther, kWatch, reinterpret_cast<DWORD_PTR>(&nesting)));
    // The first key of the burst makes another message wait, as data coming in would.
    edit->OnKeyPress = [&](TObject*, char& key) {
        if (key == 'a')
            PostMessageW(window, kOther, 0, 0);
    };
    ui.TypeAhead(*edit, "abcd");
    ASSERT_TRUE(
        ui.PumpUntil([&] { return edit->Text() == "abcd" && !nesting.otherRanAt.empty(); }));
    EXPECT_EQ(nesting.otherRanAt, std::vector<int>{0}) << "the other message ran inside a key";
    RemoveWindowSubclass(box, CountKeyDepth, kWatch);
    RemoveWindowSubclass(window, NoteOther, kWatch);
}

} // namespace
