#pragma once

// The KXR test console consists of the main window (here) and a few libraries beneath it:
//
//   app/       TForm1, the window: its controls at their places, the command list and the key
//              grid, and the event handlers that tie them to the link (target kxr_app); main.cpp
//              is the program entry (executable kxr-vcom-test).
//   link/      the device link: the protocol's text rules (kxr_protocol), the traffic log and
//              the request/reply exchange with the keyboard (kxr_link), and the search for the
//              keyboard over the serial ports (kxr_search).
//   ports/     the serial port names that the registry records (kxr_ports).
//   platform/  our small stand-in for the windowing and system library the program was
//              written against: string list, number rule, registry (kxr_platform_base); the
//              application object, error box, serial component, labels and rich-text views
//              (kxr_platform_qt); form, edit box, panel, speed buttons, timer and message box
//              (kxr_platform_widgets).
//
// Everything runs on the user-interface thread. The window owns its controls, the serial
// component and the timer; the link objects work on those and hold no state of their own
// beyond the last reply, UltimaRisposta.

#include "Controls.h"
#include "Form.h"
#include "Graphics.h"

#include <memory>
#include <string>
#include <vector>

class DeviceExchange;
class DeviceSearch;
class TAfComPort;
class TEdit;
class TLabel;
class TPanel;
class TRichEdit;
class TSpeedButton;
class TTimer;
class TrafficLog;

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The lines of the command list, top to bottom.
    static const std::vector<std::string>& CommandLines();

    // The controls, under their layout names.
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TEdit* Edit1;
    TRichEdit* rtf;
    TRichEdit* RichEdit1;
    TPanel* Panel1;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton6;
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton8;
    TSpeedButton* SpeedButton9;
    TSpeedButton* SpeedButton10;
    TSpeedButton* SpeedButton11;
    TSpeedButton* SpeedButton12;
    TSpeedButton* SpeedButton13;
    TSpeedButton* SpeedButton14;
    TSpeedButton* SpeedButton15;
    TSpeedButton* SpeedButton16;
    TSpeedButton* SpeedButton17;
    TSpeedButton* SpeedButton18;
    TSpeedButton* SpeedButton19;
    TSpeedButton* SpeedButton27;
    TSpeedButton* SpeedButton28;
    TSpeedButton* SpeedButton29;
    TSpeedButton* SpeedButton30;
    TSpeedButton* SpeedButton31;
    TSpeedButton* SpeedButton32;
    TSpeedButton* SpeedButton33;
    TSpeedButton* SpeedButton34;
    TSpeedButton* SpeedButton35;
    TSpeedButton* SpeedButton36;
    TSpeedButton* SpeedButton37;
    TSpeedButton* SpeedButton38;
    TSpeedButton* SpeedButton39;
    TSpeedButton* SpeedButton40;
    TSpeedButton* SpeedButton41;
    TSpeedButton* SpeedButton42;
    TSpeedButton* SpeedButton43;
    TSpeedButton* SpeedButton44;
    TSpeedButton* SpeedButton45;
    TAfComPort* ComPort;
    TTimer* Timer1;

    // Event handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void FormKeyPress(QObject* Sender, char& Key);
    void Label2Click(TLabel* Sender);
    void Label3Click(TLabel* Sender);
    void RichEdit1MouseDown(TRichEdit* Sender, TMouseButton Button, TShiftState Shift, int X,
                            int Y);
    void SpeedButton1Click(QObject* Sender);
    void Edit1KeyPress(QObject* Sender, char& Key);
    void ComPortDataRecived(TAfComPort* Sender, unsigned Count);

    // The device link, run on this window's port and controls.
    int CercaKxr();
    void Log(std::string text, TColor colour);
    void TxComando(const std::string& text);
    bool MessaggioConRisposta(const std::string& query, const std::string& expected);
    std::string PulisceRisposta(const std::string& expected);
    void RichiediFirmware();
    void RichiediNumeroSeriale();

private:
    void CreateControls();
    void CreateKeyButtons();

    std::unique_ptr<TrafficLog> log_;
    std::unique_ptr<DeviceExchange> exchange_;
    std::unique_ptr<DeviceSearch> search_;
};

// The key number that the command list puts in place of "#".
extern int TastoSelezionato;
// The main window, once the program entry has created it.
extern TForm1* Form1;
