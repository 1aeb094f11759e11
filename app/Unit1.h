#pragma once

// The KXR test console consists of the main window (here) and a few libraries beneath it:
//
//   app/       TForm1, the window: its controls at their places and the event handlers that tie
//              them to the link, and WindowLinkScreen, the link shown on this window (target
//              kxr_app); main.cpp is the program entry (executable kxr-vcom-test).
//   check/     kxr-check, the command-line front end on the same link and port list.
//   link/      the device link: the protocol's text rules, the keyboard's description (one list
//              of commands and keys for the console, the emulator and the tests) and the link's
//              status texts (kxr_protocol); the traffic log, the request/reply exchange with the
//              keyboard, the search, the watch that finds it again after its line was lost, and
//              DeviceLink, which owns the link's state (kxr_link).
//   ports/     the serial port names that the registry records (kxr_ports).
//   platform/  our small stand-in for the windowing and system library the program was written
//              against (kxr_platform). Its interface is platform/include/kxr/ and names no
//              toolkit or system type; core/ holds the rules every backend shares (the serial
//              component's among them, over a private device per system), os/ the system calls
//              per OS, ui/ the windowing backends (qt/ on Linux, win32/ on Windows, picked by
//              KXR_UI). Nothing above it sees Qt or <windows.h>.
//
// Everything runs on the user-interface thread. The window owns its controls, the serial
// component and the timer. The link's state (idle, searching, connected, lost) has one owner,
// DeviceLink, which tells the window what to show through WindowLinkScreen; the exchange fills
// the window's last reply, UltimaRisposta, and the window shows the values it reads. The
// session's traffic record, which the exchange fills, is written only when the user saves it
// from the log's menu.
//
// The window keeps the names it was designed with (TForm1, its controls and handlers, the
// methods that talk to the keyboard: CercaKxr, MessaggioConRisposta, PulisceRisposta, TxComando,
// RichiediFirmware, RichiediNumeroSeriale, ComPortDataRecived; the globals UltimaRisposta and
// TastoSelezionato); each of those methods calls the link's operation of the same meaning under
// an English name. Below the window, everything has English names (docs/architecture.md).

#include <kxr/Controls.h>
#include <kxr/Form.h>
#include <kxr/Graphics.h>

#include <memory>
#include <string>

namespace kxr {
class TAfComPort;
class TEdit;
class TLabel;
class TPanel;
class TRichEdit;
class TSpeedButton;
class TTimer;
} // namespace kxr
class DeviceExchange;
class DeviceLink;
class TrafficLog;
class TrafficRecord;
class WindowLinkScreen;

class TForm1 : public kxr::TForm {
public:
    // How long after the window is shown the search starts.
    static constexpr int SearchDelayMs = 100;

    TForm1();
    ~TForm1() override;

    // The controls, under their layout names.
    kxr::TLabel* Label1;
    kxr::TLabel* Label2;
    kxr::TLabel* Label3;
    kxr::TLabel* Label4;
    kxr::TLabel* Label5;
    kxr::TLabel* Label6;
    kxr::TLabel* Label7;
    kxr::TEdit* Edit1;
    kxr::TRichEdit* rtf;
    kxr::TRichEdit* RichEdit1;
    kxr::TPanel* Panel1;
    kxr::TSpeedButton* SpeedButton1;
    kxr::TSpeedButton* SpeedButton2;
    kxr::TSpeedButton* SpeedButton3;
    kxr::TSpeedButton* SpeedButton4;
    kxr::TSpeedButton* SpeedButton5;
    kxr::TSpeedButton* SpeedButton6;
    kxr::TSpeedButton* SpeedButton7;
    kxr::TSpeedButton* SpeedButton8;
    kxr::TSpeedButton* SpeedButton9;
    kxr::TSpeedButton* SpeedButton10;
    kxr::TSpeedButton* SpeedButton11;
    kxr::TSpeedButton* SpeedButton12;
    kxr::TSpeedButton* SpeedButton13;
    kxr::TSpeedButton* SpeedButton14;
    kxr::TSpeedButton* SpeedButton15;
    kxr::TSpeedButton* SpeedButton16;
    kxr::TSpeedButton* SpeedButton17;
    kxr::TSpeedButton* SpeedButton18;
    kxr::TSpeedButton* SpeedButton19;
    kxr::TSpeedButton* SpeedButton27;
    kxr::TSpeedButton* SpeedButton28;
    kxr::TSpeedButton* SpeedButton29;
    kxr::TSpeedButton* SpeedButton30;
    kxr::TSpeedButton* SpeedButton31;
    kxr::TSpeedButton* SpeedButton32;
    kxr::TSpeedButton* SpeedButton33;
    kxr::TSpeedButton* SpeedButton34;
    kxr::TSpeedButton* SpeedButton35;
    kxr::TSpeedButton* SpeedButton36;
    kxr::TSpeedButton* SpeedButton37;
    kxr::TSpeedButton* SpeedButton38;
    kxr::TSpeedButton* SpeedButton39;
    kxr::TSpeedButton* SpeedButton40;
    kxr::TSpeedButton* SpeedButton41;
    kxr::TSpeedButton* SpeedButton42;
    kxr::TSpeedButton* SpeedButton43;
    kxr::TSpeedButton* SpeedButton44;
    kxr::TSpeedButton* SpeedButton45;
    kxr::TAfComPort* ComPort;
    kxr::TTimer* Timer1;

    // Event handlers.
    void FormCreate(kxr::TObject* Sender);
    void FormShow(kxr::TObject* Sender);
    void Timer1Timer(kxr::TObject* Sender);
    void FormKeyPress(kxr::TObject* Sender, char& Key);
    void Label2Click(kxr::TObject* Sender);
    void Label3Click(kxr::TObject* Sender);
    void RichEdit1MouseDown(kxr::TObject* Sender, kxr::TMouseButton Button, kxr::TShiftState Shift,
                            int X, int Y);
    void SpeedButton1Click(kxr::TObject* Sender);
    void Edit1KeyPress(kxr::TObject* Sender, char& Key);
    void ComPortDataRecived(kxr::TObject* Sender, unsigned Count);
    // "Save traffic as..." of the log's menu: the session's record to a file the user names.
    void SaveTrafficAsClick(kxr::TObject* Sender);

    // The device link, run on this window's port and controls.
    int CercaKxr();
    void Log(std::string text, kxr::TColor colour);
    void TxComando(const std::string& text);
    bool MessaggioConRisposta(const std::string& query, const std::string& expected);
    std::string PulisceRisposta(const std::string& expected);
    void RichiediFirmware();
    void RichiediNumeroSeriale();

private:
    void CreateControls();
    void CreateKeyButtons();

    std::unique_ptr<TrafficLog> log_;
    std::unique_ptr<TrafficRecord> record_;
    std::unique_ptr<DeviceExchange> exchange_;
    std::unique_ptr<WindowLinkScreen> linkScreen_;
    std::unique_ptr<DeviceLink> link_;
};

// The key number that the command list puts in place of "#".
extern int TastoSelezionato;
// The last block of bytes read from the port, exactly as received: replaced whole by every
// data-received event (also with nothing), emptied by a query before it sends.
extern std::string UltimaRisposta;
// The main window, once the program entry has created it.
extern TForm1* Form1;
