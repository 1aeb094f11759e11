// Saving from a view's menu, as the traffic log does it: the program's own entries in the rich
// edit's menu and their handlers, the system's save dialog, and the file written.
#include "UiDriver.h"

#include <kxr/Dialogs.h>
#include <kxr/Exceptions.h>
#include <kxr/FileStream.h>
#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

using namespace kxr;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own in the system's folder for temporary files, removed with what is
// in it.
class Folder {
public:
    Folder() {
        // The random number keeps runs apart: 42 would give "kxr-save-42".
        std::random_device random;
        path_ = fs::temp_directory_path() / ("kxr-save-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~Folder() {
        // With an error code remove_all reports most failures instead of throwing, and an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other still uses it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // A file's name in it, as the system writes names.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Reads in binary, so line breaks come back byte for byte. A file that can't be opened gives an
// empty string, the same as an empty file.
std::string Contents(const std::string& file) {
    std::ifstream in(fs::path(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Descriptions and patterns alternate between the bars, making two pairs here.
const std::string kFilter = "Text files (*.txt)|*.txt|All files|*";
const std::string kEntry = "Save traffic as...";

// Gives each test a shown form with a read-only view that has the copy menu, and a folder for its
// files. Tests add their own entries to that menu and choose them through the driver, so handlers
// run as they would for a user.
class SaveToFile : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        view.SetBounds(0, 0, 300, 200);
        view.SetReadOnly(true);
        view.SetCopyMenu(true);
        view.SetSelText("[Ready]\r\n");
        form.Show();
    }
    void TearDown() override { ui.ResetApplication(); }

    // On a view of its own, an entry whose handler asks for a file as the console does;
    // chosen from the menu, and what the dialog gave back.
    struct Asked {
        bool chosen = false;
        std::string fileName;
    };
    // The handler holds references to the locals here, which works because it runs before
    // ChooseFromMenu returns. The view is deleted before the function ends, and a new one for each
    // call keeps entries from piling up in one menu.
    Asked AskFromTheMenu(const std::string& suggested) {
        TRichEdit& own = *new TRichEdit(&form);
        own.SetBounds(0, 0, 300, 200);
        own.SetCopyMenu(true);
        Asked asked;
        own.AddMenuItem(kEntry, [&](TObject*) {
            // The name goes in as the suggestion and comes out as the user's choice; after a
            // cancel it is still the suggestion.
            asked.fileName = suggested;
            asked.chosen = PromptForSaveFileName(asked.fileName, kFilter, "txt", "Save traffic as");
        });
        EXPECT_TRUE(ui.ChooseFromMenu(own, {5, 5}, kEntry).chosen);
        delete &own;
        return asked;
    }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    // Built with the form's address, so form must stay declared above it.
    TRichEdit& view = *new TRichEdit(&form);
    Folder folder;
};

TEST_F(SaveToFile, TheProgramsEntriesFollowCopyAndSelectAllAndRunTheirHandlers) {
    std::vector<TObject*> ran;
    view.AddMenuItem(kEntry, [&](TObject* sender) { ran.push_back(sender); });
    view.AddMenuItem("Other", [&](TObject*) { ran.push_back(nullptr); });
    const ShownMenu menu = ui.ChooseFromMenu(view, {5, 5}, kEntry);
    EXPECT_EQ(menu.entries, (std::vector<std::string>{"Copy", "Select All", kEntry, "Other"}));
    EXPECT_TRUE(menu.chosen);
    // One element equal to the view shows that the chosen handler ran once with the view as
    // sender, and that "Other", which would have added a null, did not run.
    EXPECT_EQ(ran, std::vector<TObject*>{&view});
    EXPECT_FALSE(ui.MenuIsOpen());
}

TEST_F(SaveToFile, AnEntrysErrorGoesToTheErrorBox) {
    view.AddMenuItem(kEntry, [](TObject*) { throw EFCreateError("x.txt", "Access is denied"); });
    const auto boxes = ui.WatchBoxes();
    ui.ChooseFromMenu(view, {5, 5}, kEntry);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Cannot create file \"x.txt\". Access is denied.");
    EXPECT_EQ(boxes->Boxes()[0].icon, ShownBox::Icon::Stop);
}

TEST_F(SaveToFile, TheSaveDialogSuggestsAndGivesBackWhatTheUserTyped) {
    struct Case {
        const char* what;
        std::string typed; // empty: cancelled
        bool chosen;
        std::string fileName;
    };
    const Case cases[] = {
        {"a name without extension takes the default one", folder / "trace", true,
         folder / "trace.txt"},
        {"a name with its own extension keeps it", folder / "trace.log", true,
         folder / "trace.log"},
        {"cancelled", "", false, "kxr-traffic-suggested.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up before the menu is used, because the dialog opens and is answered while
        // AskFromTheMenu is still running.
        const auto dialogs = ui.AnswerSaveDialogs(c.typed);
        const Asked asked = AskFromTheMenu("kxr-traffic-suggested.txt");
        ASSERT_EQ(dialogs->Dialogs().size(), 1u);
        EXPECT_EQ(dialogs->Dialogs()[0].title, "Save traffic as");
        EXPECT_EQ(dialogs->Dialogs()[0].fileName, "kxr-traffic-suggested.txt");
        EXPECT_EQ(asked.chosen, c.chosen);
        // Compared as paths, so a different spelling of the separators does not count as a
        // difference.
        EXPECT_EQ(fs::path(asked.fileName), fs::path(c.fileName));
    }
}

TEST_F(SaveToFile, TheFileHoldsExactlyWhatWasWrittenAndReplacesAnOlderOne) {
    const std::string name = folder / "saved.txt";
    {
        // The block closes the older file before the same name is opened again.
        TFileStream old(name);
        old.Write(std::string(5000, 'o'));
    }
    std::string bytes;
    // Every byte value occurs once, so a zero treated as an end or a translated line break would
    // show.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    const std::string large(3 << 20, 'L');
    {
        TFileStream file(name);
        file.Write(bytes);
        file.Write("");
        file.Write(large);
    }
    // Compared inside EXPECT_TRUE so that a failure does not print more than 3 million bytes.
    EXPECT_TRUE(Contents(name) == bytes + large);
}

TEST_F(SaveToFile, AFileThatCannotBeCreatedTellsTheSystemsReason) {
    // The / binds before the +, giving a path inside a subfolder that was never created, so
    // opening the file must fail.
    const std::string name = folder / "no such folder" + "/saved.txt";
    try {
        TFileStream file(name);
        FAIL() << "created " << name;
    } catch (const EFCreateError& e) {
        EXPECT_FALSE(e.Why().empty());
        // The reason's wording is the system's, so the expected message is built from Why(). No
        // full stop follows it here; the one in the error box test is added by the box.
        EXPECT_EQ(e.Message(), "Cannot create file \"" + name + "\". " + e.Why());
    }
}

} // namespace
