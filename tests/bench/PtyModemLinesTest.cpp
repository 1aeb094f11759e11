// The module that bench/peers preloads into CuteCom: loaded here with dlopen, its ioctl is
// called directly, in front of the C library's as it stands in a preloaded program.
#include "Pty.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

class PtyModemLines : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = dlopen(KXR_PTY_MODEM_LINES, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        shimmed_ = reinterpret_cast<IoctlFn>(dlsym(module_, "ioctl"));
        ASSERT_NE(shimmed_, nullptr);
        // The module keeps one set of lines for the process: start each test from the lines
        // a port has when it opens.
        int both = TIOCM_DTR | TIOCM_RTS;
        ASSERT_EQ(shimmed_(slave_, TIOCMSET, &both), 0);
    }
    void TearDown() override {
        if (module_)
            dlclose(module_);
        ::close(slave_);
    }

    Pty pty_;
    int slave_ = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    void* module_ = nullptr;
    IoctlFn shimmed_ = nullptr;
};

constexpr int kInputs = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

// Each step changes the output lines on the pseudo-terminal's slave; TIOCMGET then reports the
// lines as a port with the other end present would.
TEST_F(PtyModemLines, ModemRequestsOnTheSlaveSucceedAndKeepTheOutputLines) {
    // The kernel itself refuses them here: that is what the module is for.
    int lines = 0;
    ASSERT_EQ(::ioctl(slave_, TIOCMGET, &lines), -1);

    struct Step {
        unsigned long request;
        int argument;
        int linesAfter;
    };
    const Step steps[] = {
        {TIOCMGET, 0, TIOCM_DTR | TIOCM_RTS | kInputs},
        {TIOCMBIC, TIOCM_DTR, TIOCM_RTS | kInputs},
        {TIOCMBIC, TIOCM_RTS | TIOCM_CTS, kInputs},            // an input line cannot be cleared
        {TIOCMBIS, TIOCM_DTR | TIOCM_RI, TIOCM_DTR | kInputs}, // nor one raised from here
        {TIOCMSET, TIOCM_RTS, TIOCM_RTS | kInputs},
        {TIOCMSET, 0, kInputs},
    };
    for (const Step& s : steps) {
        int argument = s.argument;
        EXPECT_EQ(shimmed_(slave_, s.request, &argument), 0) << "request " << s.request;
        int got = -1;
        ASSERT_EQ(shimmed_(slave_, TIOCMGET, &got), 0);
        EXPECT_EQ(got, s.linesAfter) << "after request " << s.request << " with " << s.argument;
    }
}

// Anywhere else, and for every other request, the C library's answer comes back, its errno too.
TEST_F(PtyModemLines, EverythingElseIsTheCLibrarysAnswer) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    struct Case {
        const char* what;
        int fd;
        unsigned long request;
    };
    const Case refused[] = {
        {"modem lines of a pipe", pipeFds[0], TIOCMGET},
        {"modem lines of the master side", pty_.MasterFd(), TIOCMGET},
        {"a terminal request on a pipe", pipeFds[0], TCGETS},
    };
    for (const Case& c : refused) {
        int arg[16] = {};
        errno = 0;
        const int expected = ::ioctl(c.fd, c.request, arg);
        const int expectedErrno = errno;
        errno = 0;
        EXPECT_EQ(shimmed_(c.fd, c.request, arg), expected) << c.what;
        EXPECT_EQ(errno, expectedErrno) << c.what;
        EXPECT_EQ(expected, -1) << c.what;
    }
    // A request that works gives what the kernel gives: the bytes waiting on the slave.
    pty_.Write("abc");
    ASSERT_TRUE(pty_.WaitUntilWaiting(3));
    int waiting = 0;
    EXPECT_EQ(shimmed_(slave_, TIOCINQ, &waiting), 0);
    EXPECT_EQ(waiting, 3);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace
