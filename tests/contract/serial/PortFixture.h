#pragma once

#include "DataRecorder.h"
#include "LineEnd.h"
#include "LineSetup.h"
#include "UiDriver.h"

#include <kxr/AfComPort.h>

#include <gtest/gtest.h>
#include <memory>

namespace kxr::linetest {

// Two lines of the peer (not yet plugged) and a port named "ComPort", closed, as the
// console's component is named (its name shows in the write error).
class SerialTest : public ::testing::Test {
protected:
    SerialTest();
    ~SerialTest() override;

    // Opens the port on `end`'s line.
    void OpenOn(LineEnd& end);

    UiDriver& ui = UiDriver::Get();
    PeerLink peer;
    LineEnd line{peer, 0};
    LineEnd other{peer, 1};
    TAfComPort port{nullptr};
};

// The same, with `line` plugged in, the port open on it and a recorder as its data-received
// handler.
class PortFixture : public SerialTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<DataRecorder> recorder;
};

} // namespace kxr::linetest
