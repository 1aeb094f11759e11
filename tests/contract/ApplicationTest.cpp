#include "UiDriver.h"

#include <kxr/Application.h>

#include <gtest/gtest.h>

using kxr::Application;

namespace {

class ApplicationTest : public testing::Test {
protected:
    void TearDown() override { ui.ResetApplication(); }
    UiDriver& ui = UiDriver::Get();
};

TEST_F(ApplicationTest, ProcessMessagesRunsWhatWaitsAndReturns) {
    int ran = 0;
    ui.After(0, [&] { ++ran; });
    ui.After(0, [&] { ++ran; });
    Application->ProcessMessages();
    EXPECT_EQ(ran, 2);
    Application->ProcessMessages(); // nothing waits: returns at once
    EXPECT_EQ(ran, 2);
}

TEST_F(ApplicationTest, TerminateIsNoticedWhenMessagesAreHandled) {
    ASSERT_FALSE(Application->Terminated());
    Application->Terminate();
    EXPECT_FALSE(Application->Terminated()) << "the request is a message, not a flag";
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    // The main loop then ends at once instead of waiting for a window.
    EXPECT_EQ(Application->Run(), 0);
}

TEST_F(ApplicationTest, MainLoopEndsWhenTerminateIsHandledInIt) {
    ui.After(20, [] { Application->Terminate(); });
    ui.EndLoopAfter(5000);
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(Application->Terminated());
}

} // namespace
