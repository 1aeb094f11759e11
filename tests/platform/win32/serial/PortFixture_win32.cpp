#include "PortFixture_win32.h"

#include "LineSetup_win32.h"

#include <kxr/Application.h>

namespace kxr::linetest {

void PortFixture::SetUp() {
    ASSERT_TRUE(LineSetup::Load()) << LineSetup::Problem();
    peer = std::make_unique<PeerLink>(LineSetup::PeerPort());
    peer->Open(0);
    port.SetName("ComPort");
    port.SetComNumber(static_cast<std::uint16_t>(LineSetup::Com(0)));
    port.Open();
    ASSERT_TRUE(port.Active());
    recorder = std::make_unique<DataRecorder>(port);
}

void PortFixture::TearDown() {
    port.Close();
    recorder.reset();
    port.OnLineLost = nullptr;
    // Nothing of this test may be left for the next one; what is left belongs to a closed
    // port and does nothing.
    Application->ProcessMessages();
}

} // namespace kxr::linetest
