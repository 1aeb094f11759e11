#include "PortFixture.h"

#include <kxr/Application.h>

#include <stdexcept>

namespace kxr::linetest {

namespace {

int PeerPort() {
    if (!LineSetup::Load())
        throw std::runtime_error(LineSetup::Problem());
    return LineSetup::PeerPort();
}

} // namespace

SerialTest::SerialTest() : peer(PeerPort()) {
    port.SetName("ComPort");
}

SerialTest::~SerialTest() {
    port.Close();
    port.OnDataRecived = nullptr;
    port.OnLineLost = nullptr;
    LineSetup::MapPorts();
    // Nothing of this test may be left for the next one; what is left belongs to a closed
    // port and does nothing.
    Application->ProcessMessages();
}

void SerialTest::OpenOn(LineEnd& end) {
    port.SetComNumber(static_cast<std::uint16_t>(end.Com()));
    port.Open();
    ASSERT_TRUE(port.Active());
}

void PortFixture::SetUp() {
    line.Plug();
    OpenOn(line);
    recorder = std::make_unique<DataRecorder>(port);
}

void PortFixture::TearDown() {
    port.Close();
    recorder.reset();
}

} // namespace kxr::linetest
