#include "UiDriver.h"

#include <kxr/Application.h>

#include <chrono>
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

TEST_F(ApplicationTest, HandleMessageWaitsForAMessageWithoutSpinning) {
    bool ran = false;
    ui.After(150, [&] { ran = true; });
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    while (!ran && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        Application->HandleMessage();
        ++rounds;
    }
    EXPECT_TRUE(ran);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Waiting, not looking again and again: a few rounds for 150 ms.
    EXPECT_LT(rounds, 50);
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
