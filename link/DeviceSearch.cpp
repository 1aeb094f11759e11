#include "DeviceSearch.h"

#include "AfComPort.h"
#include "CommPortList.h"
#include "DeviceExchange.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Label.h"
#include "RichEdit.h"
#include "StringList.h"
#include "SysUtils.h"

#include <QWidget>
#include <utility>

DeviceSearch::DeviceSearch(TAfComPort& comPort, DeviceExchange& exchange, Screen screen)
    : comPort_(comPort), exchange_(exchange), screen_(std::move(screen)) {}

std::optional<int> DeviceSearch::PortNumber(const std::string& name) {
    // Only the three characters after the first three count, whatever those are: XYZ7 is
    // port 7, COM1000 is port 100.
    const std::string digits = name.size() > 3 ? name.substr(3, 3) : std::string();
    try {
        return StrToInt(digits);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

int DeviceSearch::CercaKxr() {
    TStringList names;
    GetCommPortList(names);
    names.Sort();

    const int count = names.Count();
    for (int i = 0; i < count; ++i) {
        // A name that gives no number (null-modem drivers call their ports CNCA0 and the
        // like) is passed over like a number out of range, so a keyboard on a later port is
        // still found.
        const std::optional<int> number = PortNumber(names[i]);
        if (!number || *number < FirstPort || *number > LastPort)
            continue;
        if (Probe(*number)) {
            Reveal(*number);
            return *number;
        }
    }

    screen_.status->SetCaption("");
    ShowMessage(NotFoundMessage);
    return -1;
}

bool DeviceSearch::Probe(int number) {
    screen_.status->SetCaption("Testing COM" + IntToStr(number) + "...");
    // Closes the port that the previous probe left open; the one found must stay open, so
    // the close comes here and not after a failed probe.
    comPort_.Close();
    comPort_.SetComNumber(static_cast<std::uint16_t>(number));
    try {
        comPort_.Open();
        return exchange_.MessaggioConRisposta("Status?", "Ready");
    } catch (...) {
        // A port that cannot be opened or written is simply not the keyboard's.
        return false;
    }
}

void DeviceSearch::Reveal(int number) {
    for (QWidget* control : screen_.console)
        control->setVisible(true);
    screen_.log->Clear();
    screen_.commandBox->setFocus();
    screen_.status->SetCaption("KXR found on COM" + IntToStr(number));
}
