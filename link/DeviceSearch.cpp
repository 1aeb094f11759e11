#include "DeviceSearch.h"

#include "CommPortList.h"
#include "DeviceExchange.h"
#include "KxrKeyboard.h"
#include "SearchScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/Exceptions.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>

using namespace kxr;

std::optional<int> DeviceSearch::PortNumber(const std::string& name) {
    // Only the three characters after the first three count, whatever those are: XYZ7 is port
    // 7, COM1000 is port 100.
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
        // A name that gives no number (null-modem drivers call their ports CNCA0 and the like)
        // is passed over like a number out of range, so a keyboard on a later port is still
        // found.
        const std::optional<int> number = PortNumber(names[i]);
        if (!number || *number < FirstPort || *number > LastPort)
            continue;
        if (Probe(*number)) {
            screen_.RevealConsole();
            screen_.ShowStatus("KXR found on COM" + IntToStr(*number));
            return *number;
        }
    }

    screen_.ShowStatus("");
    screen_.ShowNotFound(NotFoundMessage);
    return -1;
}

bool DeviceSearch::Probe(int number) {
    screen_.ShowStatus("Testing COM" + IntToStr(number) + "...");
    // Closes the port that the previous probe left open; the one found must stay open, so the
    // close comes here and not after a failed probe.
    comPort_.Close();
    comPort_.SetComNumber(static_cast<std::uint16_t>(number));
    try {
        comPort_.Open();
        return exchange_.MessaggioConRisposta(KxrKeyboard::StatusQuery, KxrKeyboard::ReadyReply);
    } catch (...) {
        // A port that cannot be opened or written is simply not the keyboard's.
        return false;
    }
}
