#include "UiDriver.h"

#include <kxr/Application.h>

#include <chrono>
#include <functional>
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

// What a handler posts is handled in the same call, pass after pass, until nothing is left; a
// handler that always posts another cannot keep the call from coming back.
TEST_F(ApplicationTest, ProcessMessagesGoesOnUntilQuietButNotForEver) {
    // Where a chain without end stops by itself: a call without a bound comes back only there.
    constexpr int endless = 1000000;
    struct Case {
        const char* name;
        int links;
        bool allInOneCall;
    };
    const Case cases[] = {{"a chain of five", 5, true}, {"a chain without end", endless, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        bool stopped = false;
        std::function<void()> link = [&] {
            if (++ran < c.links && !stopped)
                ui.After(0, link);
        };
        ui.After(0, link);
        Application->ProcessMessages();
        if (c.allInOneCall) {
            EXPECT_EQ(ran, c.links);
        } else {
            EXPECT_GE(ran, 2) << "what a handler posted waited for another call";
            EXPECT_LT(ran, c.links) << "the call came back only when the chain had ended";
        }
        stopped = true;
        Application->ProcessMessages(); // the last link posted, which posts no more
        const int after = ran;
        Application->ProcessMessages();
        EXPECT_EQ(ran, after);
    }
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
