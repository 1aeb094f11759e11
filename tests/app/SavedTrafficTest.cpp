// The console's session record, saved from the log's menu through the real event path: a
// session of commands, replies, a label query and a lost line, then the keyboard found again,
// written to the file the user names in the save dialog and read back line by line.
#include "SavedTraffic.h"

#include "DeviceExchange.h"
#include "MappedPorts.h"
#include "ScratchFolder.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/Application.h>
#include <kxr/Edit.h>
#include <kxr/Label.h>
#include <kxr/RichEdit.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace kxr;

namespace {

// The length is given because of the NUL at index 3: built from the literal alone, the string
// would end there as "[Ok". The ten bytes are three characters, NUL, ESC, CR, LF, 0x81, 0xE9 and
// the closing bracket.
const std::string kControlReply("[Ok\0\x1B\r\n\x81\xE9]", 10);

// Read in binary, so that line ends and odd bytes reach the checks exactly as they lie on the
// disk. A file that cannot be opened gives an empty string, not an error.
std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Traffic = SavedTrafficEntry;

// COM1 is there and silent; the keyboard answers on COM3.
class SavedTraffic_ : public testing::Test {
protected:
    // The ports are set up before the form is shown, because showing it starts the search. Each
    // test body then begins with the keyboard found and three entries in the record: [Status?] to
    // COM1, [Status?] to COM3 and [Ready] from COM3. If the wait fails, the body is not run.
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        ports.AddPort(1, "");
        keyboard = &ports.AddPort(3, "[Ready]",
                                  {{"[Firmware?]", "[Firmware=1.05]"},
                                   {"[Led+Al]", "[Ok]"},
                                   {"[Buzzer+]", kControlReply}});
        form = std::make_unique<TForm1>();
        form->Show();
        ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM3"; }, 5000));
    }
    // The form goes first, while the ports it talks to still exist: `ports` is a member and
    // outlives TearDown.
    void TearDown() override {
        form.reset();
        ui.ResetApplication();
    }

    std::string Status() const { return form->Label1->Caption(); }
    // Types a command and presses Enter, then waits for its reply in the log.
    void Send(const std::string& command, KeyboardPeer& to, const std::string& reply) {
        // Counted before typing, so that what the peer got from earlier commands cannot satisfy
        // the first wait below.
        const std::size_t before = to.Received().size();
        ui.Type(*form->Edit1, command);
        ui.Key(*form->Edit1, NamedKey::Enter);
        ASSERT_TRUE(ui.PumpUntil([&] { return to.Received().size() > before; }));
        // The peer having the command is not enough: its reply must also have come back through
        // the window's own handling, or the next step could overtake it.
        ASSERT_TRUE(ui.PumpUntil([&] { return UltimaRisposta == reply; })) << command;
    }
    // "Save traffic as..." from the log's menu, the dialog answered with `typed`.
    std::vector<ShownSaveDialog> SaveAs(const std::string& typed) {
        // The answer is prepared before the menu entry is chosen, since choosing it is what brings
        // the dialog up. An empty `typed` cancels the dialog.
        const auto dialogs = ui.AnswerSaveDialogs(typed);
        const ShownMenu menu = ui.ChooseFromMenu(*form->rtf, {10, 10}, "Save traffic as...");
        EXPECT_TRUE(menu.chosen) << testing::PrintToString(menu.entries);
        return dialogs->Dialogs();
    }

    // Declaration order matters here: `boxes` is initialised through `ui`, and `form`, declared
    // after `ports`, would be destroyed before them even without TearDown.
    UiDriver& ui = UiDriver::Get();
    MappedPorts ports;
    // Points at the peer that AddPort returned for COM3; the fixture does not own it.
    KeyboardPeer* keyboard = nullptr;
    std::unique_ptr<BoxWatcher> boxes = ui.WatchBoxes();
    std::unique_ptr<TForm1> form;
    ScratchFolder folder{"kxr-saved-traffic"};
};

TEST_F(SavedTraffic_, ASessionSavedFromTheLogsMenuReadsBackLineByLine) {
    // Typed without brackets; on the wire and in the record the command is [Led+Al].
    Send("Led+Al", *keyboard, "[Ok]");
    // The click sends [Firmware?], so the query and its reply take their place in the record
    // between the two typed commands. The caption is read straight after, with no wait in between.
    ui.Click(*form->Label2); // the firmware label
    EXPECT_EQ(form->Label2->Caption(), "Firmware: ver 1.05");
    Send("Buzzer+", *keyboard, kControlReply);

    // The loss is awaited before COM5 appears, so that the two states are seen one after the
    // other. From here on commands go to `other`, as COM3 is gone.
    ports.Unplug(3);
    ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR lost on COM3"; }, 3000));
    KeyboardPeer& other = ports.AddPort(5, "[Ready]", {{"[Led+Al]", "[Ok]"}});
    ASSERT_TRUE(ui.PumpUntil([this] { return Status() == "KXR found on COM5"; }, 4000));
    Send("Led+Al", other, "[Ok]");

    // Named without an extension on purpose: the file is read back below as session.txt, so the
    // save has to add ".txt" itself.
    const std::string file = folder.Path() + "/session";
    const std::vector<ShownSaveDialog> dialogs = SaveAs(file);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Save traffic as");
    // rfind from position 0 can match only at the start, which makes this a prefix test. The rest
    // of the suggested name is left unchecked.
    EXPECT_EQ(dialogs[0].fileName.rfind("kxr-traffic-", 0), 0u) << dialogs[0].fileName;
    EXPECT_TRUE(boxes->Boxes().empty());

    const std::string text = Contents(file + ".txt");
    const SavedTraffic saved = ReadSavedTraffic(text);
    // Stops here if a line could not be read, showing that line and the whole file, since
    // comparing the entries would then say little.
    ASSERT_FALSE(saved.badLine) << *saved.badLine << "\n" << text;
    EXPECT_EQ(saved.header.rfind("KXR Virtual Com Test 0.80 traffic record, saved ", 0), 0u)
        << saved.header;
    EXPECT_FALSE(saved.dropped);
    // Each row is the direction (true for sent), the port number and the text. COM1 has a query
    // but no reply, being silent, and it is not asked again when the keyboard turns up on COM5.
    const std::vector<Traffic> expected = {
        {true, 1, "[Status?]"},
        {true, 3, "[Status?]"},
        {false, 3, "[Ready]"},
        {true, 3, "[Led+Al]"},
        {false, 3, "[Ok]"},
        {true, 3, "[Firmware?]"},
        {false, 3, "[Firmware=1.05]"},
        {true, 3, "[Buzzer+]"},
        {false, 3, kControlReply},
        {true, 5, "[Status?]"},
        {false, 5, "[Ready]"},
        {true, 5, "[Led+Al]"},
        {false, 5, "[Ok]"},
    };
    EXPECT_EQ(JoinedTraffic(saved.entries), expected) << text;
    // Neighbours are compared in the entries as saved, not as joined above. Equal values pass, as
    // two entries can fall on the same clock reading; only a step backwards fails.
    for (std::size_t i = 1; i < saved.entries.size(); ++i) {
        EXPECT_GE(saved.entries[i].time, saved.entries[i - 1].time) << i;
        EXPECT_GE(saved.entries[i].sinceMs, saved.entries[i - 1].sinceMs) << i;
    }
    // The control bytes as their markers, the rest of the code page as its characters.
    EXPECT_NE(text.find(" <- COM3 [Ok\u27E8NUL\u27E9\u27E8ESC\u27E9\u27E8CR\u27E9\u27E8LF\u27E9"
                        "\u27E881\u27E9\u00E9]\n"),
              std::string::npos)
        << text;
}

// The folder in the path does not exist, so creating the file fails. The failure must show one box
// and leave the record whole: the second save still holds all five entries from before it.
TEST_F(SavedTraffic_, AFileThatCannotBeWrittenIsToldAndTheRecordKeepsEverything) {
    Send("Led+Al", *keyboard, "[Ok]");
    const std::string unwritable = folder.Path() + "/no such folder/session.txt";
    SaveAs(unwritable);
    // Fatal, because the lines below index the first box.
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text,
              "Cannot create file \"" + unwritable + "\". No such file or directory.");
    EXPECT_EQ(boxes->Boxes()[0].icon, ShownBox::Icon::Stop);

    // This name already ends in ".txt" and is read back unchanged, so no second extension may be
    // added.
    const std::string file = folder.Path() + "/session.txt";
    SaveAs(file);
    const SavedTraffic saved = ReadSavedTraffic(Contents(file));
    ASSERT_FALSE(saved.badLine) << *saved.badLine;
    EXPECT_EQ(JoinedTraffic(saved.entries), (std::vector<Traffic>{{true, 1, "[Status?]"},
                                                                  {true, 3, "[Status?]"},
                                                                  {false, 3, "[Ready]"},
                                                                  {true, 3, "[Led+Al]"},
                                                                  {false, 3, "[Ok]"}}));
}

TEST_F(SavedTraffic_, NothingIsWrittenUnlessTheUserSaves) {
    Send("Led+Al", *keyboard, "[Ok]");
    const std::string file = folder.Path() + "/session.txt";
    SaveAs(""); // the dialog cancelled
    EXPECT_FALSE(std::filesystem::exists(file));
    // Stricter than the check above: it also catches a file written under some other name, such as
    // the suggested one.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_TRUE(boxes->Boxes().empty());
    // The log still shows the traffic as before: saving is beside it.
    const std::u16string shown = ui.ShownText(*form->rtf);
    // Command and reply stand directly next to each other in the log, unlike in the saved record,
    // where they are separate entries.
    EXPECT_NE(shown.find(u"[Led+Al][Ok]"), std::u16string::npos);
}

} // namespace
