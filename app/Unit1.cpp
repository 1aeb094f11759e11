#include "Unit1.h"

#include "AfComPort.h"
#include "Application.h"
#include "DeviceExchange.h"
#include "DeviceSearch.h"
#include "Edit.h"
#include "FontFallback.h"
#include "Label.h"
#include "Panel.h"
#include "RichEdit.h"
#include "SpeedButton.h"
#include "SysUtils.h"
#include "Timer.h"
#include "TrafficLog.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <cstdint>

int TastoSelezionato = 13;
TForm1* Form1 = nullptr;

namespace {

constexpr int kFontHeight = 11;

// The key grid: the button of key N (tens t, units u) sits at 8 + 24 (u - 1),
// 8 + 24 (t - 1) inside the panel. The names skip 20 to 26.
struct KeyButton {
    TSpeedButton* TForm1::*member;
    const char* name;
    int key;
};
constexpr KeyButton kKeyButtons[] = {
    {&TForm1::SpeedButton1, "SpeedButton1", 13},   {&TForm1::SpeedButton2, "SpeedButton2", 14},
    {&TForm1::SpeedButton3, "SpeedButton3", 15},   {&TForm1::SpeedButton4, "SpeedButton4", 16},
    {&TForm1::SpeedButton5, "SpeedButton5", 17},   {&TForm1::SpeedButton6, "SpeedButton6", 31},
    {&TForm1::SpeedButton7, "SpeedButton7", 32},   {&TForm1::SpeedButton8, "SpeedButton8", 34},
    {&TForm1::SpeedButton9, "SpeedButton9", 35},   {&TForm1::SpeedButton10, "SpeedButton10", 36},
    {&TForm1::SpeedButton11, "SpeedButton11", 38}, {&TForm1::SpeedButton12, "SpeedButton12", 39},
    {&TForm1::SpeedButton13, "SpeedButton13", 41}, {&TForm1::SpeedButton14, "SpeedButton14", 42},
    {&TForm1::SpeedButton15, "SpeedButton15", 44}, {&TForm1::SpeedButton16, "SpeedButton16", 45},
    {&TForm1::SpeedButton17, "SpeedButton17", 46}, {&TForm1::SpeedButton18, "SpeedButton18", 48},
    {&TForm1::SpeedButton19, "SpeedButton19", 49}, {&TForm1::SpeedButton27, "SpeedButton27", 51},
    {&TForm1::SpeedButton28, "SpeedButton28", 52}, {&TForm1::SpeedButton29, "SpeedButton29", 54},
    {&TForm1::SpeedButton30, "SpeedButton30", 55}, {&TForm1::SpeedButton31, "SpeedButton31", 56},
    {&TForm1::SpeedButton32, "SpeedButton32", 58}, {&TForm1::SpeedButton33, "SpeedButton33", 59},
    {&TForm1::SpeedButton34, "SpeedButton34", 61}, {&TForm1::SpeedButton35, "SpeedButton35", 62},
    {&TForm1::SpeedButton36, "SpeedButton36", 64}, {&TForm1::SpeedButton37, "SpeedButton37", 65},
    {&TForm1::SpeedButton38, "SpeedButton38", 66}, {&TForm1::SpeedButton39, "SpeedButton39", 68},
    {&TForm1::SpeedButton40, "SpeedButton40", 69}, {&TForm1::SpeedButton41, "SpeedButton41", 83},
    {&TForm1::SpeedButton42, "SpeedButton42", 84}, {&TForm1::SpeedButton43, "SpeedButton43", 85},
    {&TForm1::SpeedButton44, "SpeedButton44", 86}, {&TForm1::SpeedButton45, "SpeedButton45", 87},
};

void SetTextColour(QWidget& widget, QPalette::ColorRole role, TColor colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, ToQColor(colour));
    widget.setPalette(palette);
}

// The stand-in monospace font is taller than Lucida Console at the same height; rows of the
// font's height, and the narrow top and bottom margins of the rich edit control, keep the
// list's 33 lines and the log's 32 (plus the one being added) inside views without scroll
// bars. A cleared view starts again from a plain paragraph and frame, and gets its rows set
// again then; new paragraphs take the rows of the one they follow.
void KeepRowHeight(QTextEdit& view, int height) {
    const auto apply = [&view, height] {
        QTextDocument* document = view.document();
        if (document->firstBlock().blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight)
            return;
        // Rows first: each change below comes back here, and must find the work done.
        QTextCursor all(document);
        all.select(QTextCursor::Document);
        QTextBlockFormat rows;
        rows.setLineHeight(height, QTextBlockFormat::FixedHeight);
        all.mergeBlockFormat(rows);
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setTopMargin(1);
        frame.setBottomMargin(0);
        frame.setLeftMargin(3);
        frame.setRightMargin(3);
        document->rootFrame()->setFrameFormat(frame);
    };
    apply();
    QObject::connect(view.document(), &QTextDocument::contentsChanged, &view, apply);
}

TLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* caption,
                  bool visible) {
    auto* label = new TLabel(parent);
    label->setObjectName(name);
    label->move(left, top);
    label->SetCaption(caption);
    label->setVisible(visible);
    return label;
}

} // namespace

const std::vector<std::string>& TForm1::CommandLines() {
    static const std::vector<std::string> lines = {
        " ---------------------------------------",
        " KEYBOARD DATA",
        " ---------------------------------------",
        "[Status?]        Is KXR ready?",
        "[Model?]         Keyboard submodel",
        "[Firmware?]      Firmware version",
        "[Date?]          Firmware date",
        " ---------------------------------------",
        " LEDs & BUZZER",
        " ---------------------------------------",
        "[LedImmediate]   Change immediately Leds",
        "[LedDelayed]     Update Leds on [LedUpdate]",
        "[LedUpdate]      Update leds when not immediate",
        " ---------------------------------------",
        "[Led+#]          Led # on",
        "[Led-#]          Led # off",
        "[Led/#]          Led # blink",
        "[Led+Al]         All Leds on",
        "[Led-Al]         All Leds off",
        " ---------------------------------------",
        "[Buzzer+]        Buzzer on",
        "[Buzzer-]        Buzzer off",
        "[Buzzer/]        Alternate Buzzer",
        " ---------------------------------------",
        " CONFIGURATION",
        " ---------------------------------------",
        "[Orientation+]   Joystick on the Right",
        "[Orientation-]   Joystick on the Left",
        " ---------------------------------------",
        "[JoyDirX+]       Normal Pan ",
        "[JoyDirX-]       Inverted Pan",
        "[JoyDirY+]       Normal Tilt",
        "[JoyDirY-]       Inverted Tilt",
    };
    return lines;
}

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setObjectName("Form1");
    SetCaption("KXR Virtual Com Test 0.80");
    SetKeyPreview(true);
    setFont(FontWithFallback("MS Sans Serif", kFontHeight));
    SetTextColour(*this, QPalette::WindowText, clBtnText);
    SetTextColour(*this, QPalette::Window, clBtnFace);
    CreateControls();

    log_ = std::make_unique<TrafficLog>(*rtf);
    exchange_ = std::make_unique<DeviceExchange>(*ComPort, *log_, *Label2, *Label3);
    DeviceSearch::Screen screen;
    screen.status = Label1;
    screen.console = {Edit1,  rtf,       Label2, Label3, Label5,
                      Label7, RichEdit1, Label6, Label4, Panel1};
    screen.log = rtf;
    screen.commandBox = Edit1;
    search_ = std::make_unique<DeviceSearch>(*ComPort, *exchange_, screen);

    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    OnShow = [this](QObject* sender) { FormShow(sender); };
    OnKeyPress = [this](QObject* sender, char& key) { FormKeyPress(sender, key); };
    DoCreate();
}

TForm1::~TForm1() {
    // The port's events must not reach the link objects while they go away.
    ComPort->OnDataRecived = nullptr;
    ComPort->Close();
}

void TForm1::CreateControls() {
    Label1 = MakeLabel(this, "Label1", 8, 16, "Searching KXR...", true);
    Label2 = MakeLabel(this, "Label2", 161, 16, "click here", false);
    Label2->SetCursorShape(TCursor::crHandPoint);
    Label2->OnClick = [this](TLabel* sender) { Label2Click(sender); };
    Label3 = MakeLabel(this, "Label3", 262, 16, "click here", false);
    Label3->SetCursorShape(TCursor::crHandPoint);
    Label3->OnClick = [this](TLabel* sender) { Label3Click(sender); };
    Label4 =
        MakeLabel(this, "Label4", 368, 136, "Select key for [Led+], [Led/] and [Led-]:", false);
    Label5 = MakeLabel(this, "Label5", 8, 40, "Click on commands to transmit", false);
    Label6 = MakeLabel(this, "Label6", 608, 40, "Log", false);
    Label7 = MakeLabel(this, "Label7", 368, 40, "Direct command:", false);

    const QFont console = FontWithFallback("Lucida Console", kFontHeight);

    Edit1 = new TEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(368, 64, 233, 19);
    Edit1->setFont(console);
    SetTextColour(*Edit1, QPalette::Text, clRed);
    Edit1->setFocusPolicy(Qt::StrongFocus); // the one control that Tab reaches
    Edit1->OnKeyPress = [this](QObject* sender, char& key) { Edit1KeyPress(sender, key); };
    Edit1->setVisible(false);

    rtf = new TRichEdit(this);
    rtf->setObjectName("rtf");
    rtf->setGeometry(608, 64, 265, 377);
    rtf->setFont(console);
    SetTextColour(*rtf, QPalette::Text, clBtnText);
    rtf->SetReadOnly(true);
    rtf->SetWordWrap(true);
    rtf->SetScrollBars(TScrollStyle::ssNone);
    rtf->setFocusPolicy(Qt::ClickFocus);
    KeepRowHeight(*rtf, kFontHeight);
    rtf->setVisible(false);

    RichEdit1 = new TRichEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setGeometry(8, 64, 353, 377);
    RichEdit1->setFont(console);
    SetTextColour(*RichEdit1, QPalette::Text, clRed);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->SetWordWrap(true);
    RichEdit1->SetScrollBars(TScrollStyle::ssNone);
    RichEdit1->SetCursorShape(TCursor::crHandPoint);
    RichEdit1->setFocusPolicy(Qt::ClickFocus);
    // Every line ends with a line break, so an empty line follows the last command.
    std::string text;
    for (const std::string& line : CommandLines())
        text += line + "\r\n";
    RichEdit1->SetSelText(text);
    KeepRowHeight(*RichEdit1, kFontHeight);
    RichEdit1->SetSelStart(0);
    RichEdit1->SetReadOnly(true);
    RichEdit1->OnMouseDown = [this](TRichEdit* sender, TMouseButton button, TShiftState shift,
                                    int x,
                                    int y) { RichEdit1MouseDown(sender, button, shift, x, y); };
    RichEdit1->setVisible(false);

    Panel1 = new TPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(367, 160, 234, 209);
    Panel1->setVisible(false);
    CreateKeyButtons();

    ComPort = new TAfComPort(this);
    ComPort->setObjectName("ComPort");
    ComPort->SetName("ComPort");
    ComPort->OnDataRecived = [this](TAfComPort* sender, unsigned count) {
        ComPortDataRecived(sender, count);
    };

    Timer1 = new TTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->SetInterval(100);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](QObject* sender) { Timer1Timer(sender); };
}

void TForm1::CreateKeyButtons() {
    // The panel's border lies outside its client area, where the grid is measured from.
    const QPoint origin = Panel1->contentsRect().topLeft();
    for (const KeyButton& entry : kKeyButtons) {
        auto* button = new TSpeedButton(Panel1);
        this->*entry.member = button;
        button->setObjectName(entry.name);
        const int tens = entry.key / 10;
        const int units = entry.key % 10;
        button->setGeometry(origin.x() + 8 + 24 * (units - 1), origin.y() + 8 + 24 * (tens - 1), 23,
                            22);
        button->SetCaption(IntToStr(entry.key));
        button->SetTag(entry.key);
        button->SetGroupIndex(1);
        button->SetAllowAllUp(false);
        // Button 13 has its own copy of the window font, in the window text colour.
        SetTextColour(*button, QPalette::ButtonText, entry.key == 13 ? clWindowText : clBtnText);
        button->OnClick = [this](QObject* sender) { SpeedButton1Click(sender); };
    }
    SpeedButton1->SetDown(true);
}

void TForm1::FormCreate(QObject*) {
    TastoSelezionato = 13;
    SpeedButton1->SetDown(true);
}

void TForm1::FormShow(QObject*) {
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(QObject*) {
    Timer1->SetEnabled(false);
    CercaKxr();
}

void TForm1::FormKeyPress(QObject*, char& Key) {
    if (Key == 27)
        Application->Terminate();
}

void TForm1::Label2Click(TLabel*) {
    RichiediFirmware();
}

void TForm1::Label3Click(TLabel*) {
    RichiediNumeroSeriale();
}

void TForm1::RichEdit1MouseDown(TRichEdit* Sender, TMouseButton, TShiftState, int X, int Y) {
    // The point as the rich edit control takes it: two 32-bit integers.
    struct {
        std::int32_t x, y;
    } point{X, Y};
    const std::intptr_t index =
        Sender->Perform(TRichEdit::EM_CHARFROMPOS, 0, reinterpret_cast<std::intptr_t>(&point));
    if (index < 0)
        return;
    const std::intptr_t line = Sender->Perform(TRichEdit::EM_EXLINEFROMCHAR, 0, index);
    // The empty line after the last command is not a line of the list.
    if (line > Sender->Lines().Count() - 1)
        return;
    std::string text = Sender->Lines()[static_cast<int>(line)];
    // Separators and headings begin with a blank.
    if (text.empty() || text[0] != '[')
        return;
    if (const auto close = text.find(']'); close != std::string::npos)
        text.erase(close + 1);
    if (const auto hash = text.find('#'); hash != std::string::npos)
        text = text.substr(0, hash) + IntToStr(TastoSelezionato) + text.substr(hash + 1, 255);
    TxComando(text);
}

void TForm1::SpeedButton1Click(QObject* Sender) {
    if (auto* button = qobject_cast<TSpeedButton*>(Sender))
        TastoSelezionato = StrToInt(button->Caption());
}

void TForm1::Edit1KeyPress(QObject*, char& Key) {
    if (Key != ']' && Key != 13)
        return;
    Key = 0;
    TxComando(Edit1->Text() + "]");
    Edit1->SetText("");
    Edit1->setFocus();
}

void TForm1::ComPortDataRecived(TAfComPort* Sender, unsigned Count) {
    exchange_->ComPortDataRecived(Sender, Count);
}

int TForm1::CercaKxr() {
    return search_->CercaKxr();
}

void TForm1::Log(std::string text, TColor colour) {
    log_->Log(std::move(text), colour);
}

void TForm1::TxComando(const std::string& text) {
    exchange_->TxComando(text);
}

bool TForm1::MessaggioConRisposta(const std::string& query, const std::string& expected) {
    return exchange_->MessaggioConRisposta(query, expected);
}

std::string TForm1::PulisceRisposta(const std::string& expected) {
    return exchange_->PulisceRisposta(expected);
}

void TForm1::RichiediFirmware() {
    exchange_->RichiediFirmware();
}

void TForm1::RichiediNumeroSeriale() {
    exchange_->RichiediNumeroSeriale();
}
