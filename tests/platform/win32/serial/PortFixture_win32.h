#pragma once

#include "DataRecorder_win32.h"
#include "PeerLink_win32.h"

#include <kxr/AfComPort.h>

#include <gtest/gtest.h>
#include <memory>

namespace kxr::linetest {

// A port named "ComPort", open on a fresh pseudo-terminal of the peer's line 0, with a
// recorder as its data-received handler.
class PortFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<PeerLink> peer;
    TAfComPort port{nullptr};
    std::unique_ptr<DataRecorder> recorder;
};

} // namespace kxr::linetest
