#include "Application.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationTest, ProcessMessagesRunsWhatWaits) {
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    Application->ProcessMessages();
    EXPECT_EQ(ran, 2);
}

// Runs last in this executable: the end of the program cannot be taken back.
TEST(ApplicationTest, TerminateIsNoticedWhenMessagesAreHandled) {
    ASSERT_FALSE(Application->Terminated());
    Application->Terminate();
    EXPECT_FALSE(Application->Terminated()) << "the request is a message, not a flag";
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Terminated());
    // The main loop then ends at once instead of waiting for a window.
    EXPECT_EQ(Application->Run(), 0);
}

} // namespace
