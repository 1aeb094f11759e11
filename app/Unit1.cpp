/*
 * Builds the main window, ties its events to handlers and passes the work with the keyboard on to
 * the exchange and the link. The constructor creates the controls first, then the objects that
 * hold on to them, and runs DoCreate last. Showing the window starts a timer, whose first tick
 * begins the search. From then on, the command list and the command box both send through
 * TxComando, while arriving bytes reach the exchange through ComPortDataRecived. The key buttons
 * set TastoSelezionato, and a click on a command reads it.
 */
#include "Unit1.h"

#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "KxrKeyboard.h"
#include "TrafficLog.h"
#include "TrafficRecord.h"
#include "WindowLinkScreen.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Dialogs.h>
#include <kxr/Edit.h>
#include <kxr/FileStream.h>
#include <kxr/Label.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>
#include <kxr/SpeedButton.h>
#include <kxr/SysUtils.h>
#include <kxr/Timer.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

using namespace kxr;

int TastoSelezionato = KxrKeyboard::DefaultKey;
std::string UltimaRisposta;
TForm1* Form1 = nullptr;

namespace {

const TFont kWindowFont{"MS Sans Serif", 11, clBtnText};

// The key buttons in reading order, under their layout names (which skip 20 to 26).
struct KeyButton {
    // A pointer to the form's field rather than to a button, so the table can be a constant and
    // CreateKeyButtons can fill the field.
    TSpeedButton* TForm1::*member;
    const char* name;
};
constexpr KeyButton kKeyButtons[] = {
    {&TForm1::SpeedButton1, "SpeedButton1"},   {&TForm1::SpeedButton2, "SpeedButton2"},
    {&TForm1::SpeedButton3, "SpeedButton3"},   {&TForm1::SpeedButton4, "SpeedButton4"},
    {&TForm1::SpeedButton5, "SpeedButton5"},   {&TForm1::SpeedButton6, "SpeedButton6"},
    {&TForm1::SpeedButton7, "SpeedButton7"},   {&TForm1::SpeedButton8, "SpeedButton8"},
    {&TForm1::SpeedButton9, "SpeedButton9"},   {&TForm1::SpeedButton10, "SpeedButton10"},
    {&TForm1::SpeedButton11, "SpeedButton11"}, {&TForm1::SpeedButton12, "SpeedButton12"},
    {&TForm1::SpeedButton13, "SpeedButton13"}, {&TForm1::SpeedButton14, "SpeedButton14"},
    {&TForm1::SpeedButton15, "SpeedButton15"}, {&TForm1::SpeedButton16, "SpeedButton16"},
    {&TForm1::SpeedButton17, "SpeedButton17"}, {&TForm1::SpeedButton18, "SpeedButton18"},
    {&TForm1::SpeedButton19, "SpeedButton19"}, {&TForm1::SpeedButton27, "SpeedButton27"},
    {&TForm1::SpeedButton28, "SpeedButton28"}, {&TForm1::SpeedButton29, "SpeedButton29"},
    {&TForm1::SpeedButton30, "SpeedButton30"}, {&TForm1::SpeedButton31, "SpeedButton31"},
    {&TForm1::SpeedButton32, "SpeedButton32"}, {&TForm1::SpeedButton33, "SpeedButton33"},
    {&TForm1::SpeedButton34, "SpeedButton34"}, {&TForm1::SpeedButton35, "SpeedButton35"},
    {&TForm1::SpeedButton36, "SpeedButton36"}, {&TForm1::SpeedButton37, "SpeedButton37"},
    {&TForm1::SpeedButton38, "SpeedButton38"}, {&TForm1::SpeedButton39, "SpeedButton39"},
    {&TForm1::SpeedButton40, "SpeedButton40"}, {&TForm1::SpeedButton41, "SpeedButton41"},
    {&TForm1::SpeedButton42, "SpeedButton42"}, {&TForm1::SpeedButton43, "SpeedButton43"},
    {&TForm1::SpeedButton44, "SpeedButton44"}, {&TForm1::SpeedButton45, "SpeedButton45"},
};
// CreateKeyButtons walks Keys and this table with one index, so a key without an entry here would
// read past the table's end. The check covers only the count; the order must match too, as entry i
// gets key Keys[i].
static_assert(std::size(kKeyButtons) == KxrKeyboard::Keys.size());

// A label at its place in the layout, with the size it has there; it fits its caption.
TLabel* MakeLabel(TForm1* form, const char* name, int left, int top, int width, const char* caption,
                  bool visible) {
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetBounds(left, top, width, 13);
    label->SetCaption(caption);
    label->SetVisible(visible);
    return label;
}

} // namespace

TForm1::TForm1() {
    SetName("Form1");
    SetCaption("KXR Virtual Com Test 0.80");
    SetBounds(0, 0, 889, 476);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetFont(kWindowFont);
    SetKeyPreview(true);
    // Must come first: the objects built below take references to rtf, ComPort, Label1 and Edit1,
    // which point to nothing until the controls exist.
    CreateControls();

    log_ = std::make_unique<TrafficLog>(*rtf);
    record_ = std::make_unique<TrafficRecord>();
    // The exchange gets plain pointers to the log and the record, so log_ and record_ must outlive
    // it.
    exchange_ =
        std::make_unique<DeviceExchange>(*ComPort, UltimaRisposta, log_.get(), record_.get());
    // The window's own handler, which hands the event to the exchange.
    ComPort->OnDataRecived = [this](TObject* sender, unsigned count) {
        ComPortDataRecived(sender, count);
    };
    // RevealConsole shows these controls in the order given here; Label1 is visible from the
    // start.
    linkScreen_ = std::make_unique<WindowLinkScreen>(
        *Label1,
        std::vector<TControl*>{Edit1, rtf, Label2, Label3, Label5, Label7, RichEdit1, Label6,
                               Label4, Panel1},
        *rtf, *Edit1);
    link_ = std::make_unique<DeviceLink>(*ComPort, *exchange_, *linkScreen_,
                                         DeviceLink::Recovery::Watch);

    // Set before DoCreate, so that the handlers are in place when it runs.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
    DoCreate();
}

TForm1::~TForm1() {
    // The link objects go before the port they work on; the port is closed with the window.
    link_.reset();
    // link_ was built on a reference to the exchange, so it has to be gone by now. The log and the
    // record follow later, when the members are destroyed.
    exchange_.reset();
    ComPort->Close();
}

void TForm1::CreateControls() {
    Label1 = MakeLabel(this, "Label1", 8, 16, 82, "Searching KXR...", true);
    Label2 = MakeLabel(this, "Label2", 161, 16, 46, "click here", false);
    Label2->SetCursor(TCursor::crHandPoint);
    Label2->OnClick = [this](TObject* sender) { Label2Click(sender); };
    Label3 = MakeLabel(this, "Label3", 262, 16, 46, "click here", false);
    Label3->SetCursor(TCursor::crHandPoint);
    Label3->OnClick = [this](TObject* sender) { Label3Click(sender); };
    Label4 = MakeLabel(this, "Label4", 368, 136, 187,
                       "Select key for [Led+], [Led/] and [Led-]:", false);
    Label5 = MakeLabel(this, "Label5", 8, 40, 143, "Click on commands to transmit", false);
    Label6 = MakeLabel(this, "Label6", 608, 40, 18, "Log", false);
    Label7 = MakeLabel(this, "Label7", 368, 40, 80, "Direct command:", false);

    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetBounds(368, 64, 233, 19);
    Edit1->SetFont({"Lucida Console", 11, clRed});
    Edit1->SetTabStop(true); // the one control that Tab reaches
    Edit1->OnKeyPress = [this](TObject* sender, char& key) { Edit1KeyPress(sender, key); };
    Edit1->SetVisible(false);

    rtf = new TRichEdit(this);
    rtf->SetName("rtf");
    rtf->SetBounds(608, 64, 265, 377);
    rtf->SetFont({"Lucida Console", 11, clBtnText});
    rtf->SetReadOnly(true);
    rtf->SetTabStop(false);
    rtf->SetWordWrap(true);
    rtf->SetScrollBars(TScrollStyle::ssNone);
    rtf->SetCopyMenu(true); // traffic is worth copying into a report
    rtf->AddMenuItem("Save traffic as...", [this](TObject* sender) { SaveTrafficAsClick(sender); });
    rtf->SetVisible(false);

    RichEdit1 = new TRichEdit(this);
    RichEdit1->SetName("RichEdit1");
    RichEdit1->SetBounds(8, 64, 353, 377);
    RichEdit1->SetFont({"Lucida Console", 11, clRed});
    RichEdit1->SetBorderStyle(TBorderStyle::bsNone);
    RichEdit1->SetTabStop(false);
    RichEdit1->SetWordWrap(true);
    RichEdit1->SetScrollBars(TScrollStyle::ssNone);
    RichEdit1->SetCursor(TCursor::crHandPoint);
    // Every line ends with a line break, so an empty line follows the last command.
    std::string text;
    for (const std::string& line : KxrKeyboard::CommandLines())
        text += line + "\r\n";
    RichEdit1->SetSelText(text);
    RichEdit1->SetSelStart(0);
    RichEdit1->SetReadOnly(true);
    RichEdit1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                    int y) { RichEdit1MouseDown(sender, button, shift, x, y); };
    RichEdit1->SetVisible(false);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetBounds(367, 160, 234, 209);
    Panel1->SetBorderStyle(TBorderStyle::bsSingle);
    Panel1->SetVisible(false);
    CreateKeyButtons();

    ComPort = new TAfComPort(this);
    ComPort->SetName("ComPort");

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(SearchDelayMs);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
}

void TForm1::CreateKeyButtons() {
    // The button of key N sits at row N / 10 and column N % 10 of a grid of 24-pixel steps
    // inside the panel.
    for (std::size_t i = 0; i < KxrKeyboard::Keys.size(); ++i) {
        const int key = KxrKeyboard::Keys[i];
        auto* button = new TSpeedButton(Panel1);
        this->*kKeyButtons[i].member = button;
        button->SetName(kKeyButtons[i].name);
        // Rows and columns count from 1. Row 2, column 3 gives left 8 + 24 * 2 = 56 and top 8 + 24
        // * 1 = 32; a button of 23 by 22 leaves gaps of one and two pixels.
        button->SetBounds(8 + 24 * (KxrKeyboard::Column(key) - 1),
                          8 + 24 * (KxrKeyboard::Row(key) - 1), 23, 22);
        // SpeedButton1Click turns this caption back into the key number, so it must stay a bare
        // number.
        button->SetCaption(IntToStr(key));
        button->SetTag(key);
        // Buttons of one group release each other, and with all-up refused one of them stays
        // pressed, so the panel keeps showing a chosen key.
        button->SetGroupIndex(1);
        button->SetAllowAllUp(false);
        // The first button has its own copy of the window font, in the window text colour.
        button->SetFont({kWindowFont.Name, kWindowFont.Height, i == 0 ? clWindowText : clBtnText});
        button->OnClick = [this](TObject* sender) { SpeedButton1Click(sender); };
    }
    SpeedButton1->SetDown(true);
}

// The number and the pressed button have to agree. SpeedButton1 carries the first entry of Keys,
// so the two lines match only while DefaultKey is that entry.
void TForm1::FormCreate(TObject*) {
    TastoSelezionato = KxrKeyboard::DefaultKey;
    SpeedButton1->SetDown(true);
}

void TForm1::FormShow(TObject*) {
    Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject*) {
    // Turned off before the search starts, which makes it a single shot; left on, it would ask for
    // another search every 100 ms.
    Timer1->SetEnabled(false);
    CercaKxr();
}

void TForm1::FormKeyPress(TObject*, char& Key) {
    if (Key == 27)
        Application->Terminate();
}

void TForm1::Label2Click(TObject*) {
    RichiediFirmware();
}

void TForm1::Label3Click(TObject*) {
    RichiediNumeroSeriale();
}

// Turns a click into a command: the point gives a character, the character a line, and the line's
// text the command. With key 12 selected, a line "[Led+#] text" is first cut to "[Led+#]"; the "#"
// is at index 5, so "[Led+", "12" and "]" join to "[Led+12]".
void TForm1::RichEdit1MouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    auto* list = dynamic_cast<TRichEdit*>(Sender);
    if (!list)
        return;
    // The point as the rich edit control takes it: two 32-bit integers.
    struct {
        std::int32_t x, y;
    } point{X, Y};
    // The message takes the point by address and answers with a character index counted from 0; a
    // negative answer means there is no character to go by.
    const std::intptr_t index =
        list->Perform(TRichEdit::kEmCharFromPos, 0, reinterpret_cast<std::intptr_t>(&point));
    if (index < 0)
        return;
    const std::intptr_t line = list->Perform(TRichEdit::kEmExLineFromChar, 0, index);
    // The empty line after the last command is not a line of the list.
    if (line > list->Lines().Count() - 1)
        return;
    std::string text = list->Lines()[static_cast<int>(line)];
    // Separators and headings begin with a blank.
    if (text.empty() || text[0] != '[')
        return;
    // Drops whatever follows the first "]", so that a note beside the command is not sent and a
    // "#" in it is not taken for the placeholder.
    if (const auto close = text.find(']'); close != std::string::npos)
        text.erase(close + 1);
    // Replaces the first placeholder only. hash + 1 steps over its single character, and 255
    // merely caps the length of the rest.
    if (const auto hash = text.find(KxrKeyboard::KeyPlaceholder); hash != std::string::npos)
        text = text.substr(0, hash) + IntToStr(TastoSelezionato) + text.substr(hash + 1, 255);
    TxComando(text);
}

// Serves all the key buttons, not just the first; Sender tells which one was pressed.
void TForm1::SpeedButton1Click(TObject* Sender) {
    if (auto* button = dynamic_cast<TSpeedButton*>(Sender))
        TastoSelezionato = StrToInt(button->Caption());
}

// Enter and "]" both finish a command. A typed "]" does not reach the box, so it is added here:
// with "[Status?" in the box, either key sends "[Status?]".
void TForm1::Edit1KeyPress(TObject*, char& Key) {
    if (Key != ']' && Key != 13)
        return;
    // Swallows the key, which would otherwise land in the box after it is emptied.
    Key = 0;
    TxComando(Edit1->Text() + "]");
    Edit1->SetText("");
    Edit1->SetFocus();
}

void TForm1::SaveTrafficAsClick(TObject*) {
    // fileName goes in as a suggestion built from the current time and comes back as the user's
    // choice. A cancelled dialog creates nothing, since the file is opened only after it.
    std::string fileName = TrafficRecord::SuggestedFileName(std::chrono::system_clock::now());
    if (!PromptForSaveFileName(fileName, "Text files (*.txt)|*.txt|All files|*", "txt",
                               "Save traffic as"))
        return;
    // A file that cannot be written passes out to the error box with the system's reason; the
    // record is only read, and keeps everything for another try.
    TFileStream file(fileName);
    record_->Write(Caption(), [&file](std::string_view piece) { file.Write(piece); });
}

void TForm1::ComPortDataRecived(TObject*, unsigned) {
    exchange_->DataReceived();
}

int TForm1::CercaKxr() {
    return link_->Search();
}

void TForm1::Log(std::string text, TColor colour) {
    log_->Log(std::move(text), colour);
}

void TForm1::TxComando(const std::string& text) {
    exchange_->Send(text);
}

bool TForm1::MessaggioConRisposta(const std::string& query, const std::string& expected) {
    return exchange_->Query(query, expected);
}

std::string TForm1::PulisceRisposta(const std::string& expected) {
    return exchange_->ReplyValue(expected);
}

// The caption changes only when a value came back, so after a failed read the label keeps its old
// text. FirmwareCaption is joined directly to the value and has to bring its own separator.
void TForm1::RichiediFirmware() {
    if (const std::optional<std::string> version = exchange_->ReadFirmware())
        Label2->SetCaption(KxrKeyboard::FirmwareCaption + *version);
}

void TForm1::RichiediNumeroSeriale() {
    if (const std::optional<std::string> serial = exchange_->ReadSerialNumber())
        Label3->SetCaption(std::string(KxrKeyboard::SerialLabel) + ": " + *serial);
}
