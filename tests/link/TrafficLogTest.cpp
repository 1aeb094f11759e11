#include "TrafficLog.h"

#include "UiDriver.h"

#include <kxr/Form.h>
#include <kxr/RichEdit.h>

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace kxr;

namespace {

// A visible log view of a fixed size, as the console's right-hand column has.
class TrafficLogTest : public testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        rtf.SetBounds(0, 0, 300, 200);
        rtf.SetFont({"Lucida Console", 11, clBtnText});
        rtf.SetReadOnly(true);
        rtf.SetWordWrap(true);
        rtf.SetScrollBars(TScrollStyle::ssNone);
        form.Show();
    }

    std::u16string Shown() { return ui.ShownText(rtf); }

    UiDriver& ui = UiDriver::Get();
    TForm form;
    TRichEdit& rtf = *new TRichEdit(&form);
    TrafficLog log{rtf};
};

TEST_F(TrafficLogTest, RedStaysOnItsLineAndBlueEndsIt) {
    log.Log("[Led+13]", clRed);
    EXPECT_EQ(Shown(), u"[Led+13]");
    EXPECT_EQ(rtf.Lines().Count(), 1);
    log.Log("[Ok]", clBlue);
    EXPECT_EQ(Shown(), u"[Led+13][Ok]\n");
    EXPECT_EQ(rtf.Lines().Count(), 1);
    log.Log("[Buzzer+]", clRed);
    EXPECT_EQ(Shown(), u"[Led+13][Ok]\n[Buzzer+]");
    EXPECT_EQ(rtf.Lines().Count(), 2);

    const std::vector<TColor> colours = ui.ShownColours(rtf);
    ASSERT_EQ(colours.size(), 8u + 4u + 9u);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const TColor want = (i >= 8 && i < 12) ? Rgb(0, 0, 255) : Rgb(255, 0, 0);
        EXPECT_EQ(colours[i], want) << "character " << i;
    }
}

TEST_F(TrafficLogTest, OnlyExactBlueGetsALineBreak) {
    struct Case {
        TColor colour;
        bool lineBreak;
    };
    for (const Case c :
         {Case{clBlue, true}, Case{clRed, false}, Case{clBtnText, false}, Case{clWindowText, false},
          Case{0x00FF0000 + 1, false}, Case{clBlack, false}}) {
        rtf.Clear();
        log.Log("abc", c.colour);
        EXPECT_EQ(Shown(), c.lineBreak ? u"abc\n" : u"abc") << std::hex << c.colour;
    }
}

TEST_F(TrafficLogTest, EmptyBlueEntryIsALineBreakAlone) {
    log.Log("[Led+13]", clRed);
    log.Log("", clBlue);
    log.Log("", clBlue);
    EXPECT_EQ(Shown(), u"[Led+13]\n\n");
    EXPECT_EQ(rtf.Lines().Count(), 2);
}

TEST_F(TrafficLogTest, NothingWhileHiddenAndNothingLater) {
    rtf.SetVisible(false);
    log.Log("[Status?]", clRed);
    log.Log("[Ready]", clBlue);
    rtf.SetVisible(true);
    EXPECT_EQ(Shown(), u"");
    log.Log("x", clRed);
    EXPECT_EQ(Shown(), u"x");
}

TEST_F(TrafficLogTest, MarkupIsShownAsTyped) {
    for (const char* text : {"<b>bold</b> &amp; <br>", "{\\rtf1\\ansi {\\b x}}",
                             "<!-- c --><img src=x>", "&lt;&#65;"}) {
        rtf.Clear();
        log.Log(text, clRed);
        EXPECT_EQ(Shown(), std::u16string(text, text + std::char_traits<char>::length(text)));
    }
}

TEST_F(TrafficLogTest, ZeroByteAndControlsShownWithoutTruncation) {
    log.Log(std::string("[A\0B\x01"
                        "C\x7F]",
                        8),
            clBlue);
    EXPECT_EQ(Shown(), u"[A\u27E8NUL\u27E9B\u27E8SOH\u27E9C\u27E8DEL\u27E9]\n");
    rtf.Clear();
    log.Log(std::string("\0", 1), clBlue);
    EXPECT_EQ(Shown(), u"\u27E8NUL\u27E9\n");
}

TEST_F(TrafficLogTest, EveryControlByteShowsInItsOwnWayInTheViewsFont) {
    // Each control byte a block can hold, one block each.
    std::vector<char> controls;
    for (int b = 0; b < 0x20; ++b) {
        if (b != '\r' && b != '\n' && b != '\t')
            controls.push_back(static_cast<char>(b));
    }
    for (const int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        controls.push_back(static_cast<char>(b));
    std::set<std::u16string> seen;
    for (const char c : controls) {
        rtf.Clear();
        log.Log(std::string(1, c), clBlue);
        std::u16string shown = Shown();
        std::erase(shown, u'\n');
        EXPECT_TRUE(seen.insert(shown).second) << "byte " << int(c) << " looks like another";
        EXPECT_TRUE(ui.FontHasGlyphs(rtf, shown)) << "byte " << int(c) << ": no glyph";
    }
}

TEST_F(TrafficLogTest, BytesShowInTheWesternCodePage) {
    log.Log("\x80 \xE9 \xFF \x81", clRed);
    EXPECT_EQ(Shown(), u"\u20AC \u00E9 \u00FF \u27E8"
                       u"81\u27E9");
}

// Fills the view with `rows` one-row entries "row 0", "row 1", ...
void FillRows(TrafficLog& log, int rows) {
    for (int i = 0; i < rows; ++i)
        log.Log("row " + std::to_string(i), clBlue);
}

TEST_F(TrafficLogTest, TrimKeepsThirtyTwoRowsBeforeTheNewEntry) {
    struct Case {
        int rowsBefore;
        std::string topAfter; // the top row once one more entry came
        int countAfter;
    };
    for (const Case& c : {Case{31, "row 0", 32}, Case{32, "row 0", 33}, Case{33, "row 1", 33},
                          Case{40, "row 8", 33}}) {
        rtf.Clear();
        FillRows(log, c.rowsBefore);
        log.Log("new", clBlue);
        EXPECT_EQ(rtf.Lines()[0], c.topAfter) << c.rowsBefore << " rows before";
        EXPECT_EQ(rtf.Lines().Count(), c.countAfter) << c.rowsBefore << " rows before";
    }
}

TEST_F(TrafficLogTest, TrimRemovesOnlyTheTopRowOfAWrappedEntry) {
    const std::string longEntry(150, 'w');
    log.Log(longEntry, clBlue);
    const int wrapped = rtf.Lines().Count();
    ASSERT_GE(wrapped, 3) << "the entry should wrap in a 300-pixel view";
    const std::string secondRow = rtf.Lines()[1];
    const std::string firstRow = rtf.Lines()[0];
    ASSERT_EQ(firstRow + secondRow, longEntry.substr(0, firstRow.size() + secondRow.size()));

    FillRows(log, 33 - wrapped);
    ASSERT_EQ(rtf.Lines().Count(), 33);
    log.Log("new", clBlue);

    EXPECT_EQ(rtf.Lines().Count(), 33);
    EXPECT_EQ(rtf.Lines()[0], secondRow);
    // The rest of the entry is still one paragraph, its first row gone.
    const std::u16string shown = Shown();
    const std::string rest = longEntry.substr(firstRow.size());
    EXPECT_EQ(shown.substr(0, shown.find(u'\n')), std::u16string(rest.begin(), rest.end()));
}

TEST_F(TrafficLogTest, EveryEntryGoesToTheEndWhateverTheUserSelected) {
    log.Log("first", clBlue);
    log.Log("second", clBlue);
    rtf.SetSelStart(1);
    rtf.SetSelLength(3);
    log.Log("third", clRed);
    EXPECT_EQ(Shown(), u"first\nsecond\nthird");
    EXPECT_EQ(rtf.SelLength(), 0);
    EXPECT_EQ(rtf.SelStart(), static_cast<int>(Shown().size()));
}

TEST_F(TrafficLogTest, TheEndScrollsIntoViewOnceTheLogOutgrowsTheView) {
    rtf.SetBounds(0, 0, 300, 80); // a few rows only
    for (int i = 0; i < 20; ++i)
        log.Log("row " + std::to_string(i), clBlue);
    const int last = rtf.Lines().Count() - 1;
    ASSERT_EQ(rtf.Lines()[last], "row 19");
    EXPECT_GT(ui.ScrollOffset(rtf), 0);
    EXPECT_TRUE(ui.ClientRect(rtf).Contains(ui.CharacterRect(rtf, last, 0)))
        << "the newest row is out of sight";
}

// A keyboard that floods the line costs one drawing a frame, not one a block; every block is in
// the view at once, and nothing stays undrawn.
TEST_F(TrafficLogTest, AFloodIsDrawnOnceAFrameAndNothingStaysUndrawn) {
    log.Log("[Ready]", clBlue);
    log.Redraw();
    ui.PumpFor(4 * TrafficLog::FrameMs); // the frame of that drawing is over
    const auto paints = ui.CountPaints(rtf);

    // A block after a quiet time is drawn at once, before any message is handled.
    log.Log("[Ok]", clBlue);
    log.Redraw();
    EXPECT_EQ(paints->Count(), 1);
    // Those that follow within the frame are in the view at once, and wait for its end.
    for (int i = 0; i < 200; ++i) {
        log.Log("[Flood=" + std::to_string(i) + "]", clBlue);
        log.Redraw();
    }
    EXPECT_EQ(rtf.Lines()[rtf.Lines().Count() - 1], "[Flood=199]");
    EXPECT_EQ(rtf.Lines().Count(), TrafficLog::MaxLines + 1);
    EXPECT_EQ(paints->Count(), 1);
    ASSERT_TRUE(ui.PumpUntil([&] { return paints->Count() > 1; }, 2000))
        << "the blocks of the frame were never drawn";
    ui.PumpFor(4 * TrafficLog::FrameMs);
    EXPECT_LE(paints->Count(), 3) << "drawn again and again after the flood";

    // Once a frame has passed quietly, the view draws as before: a block at once, and a
    // command (which asks for no drawing) from the message loop.
    int before = paints->Count();
    log.Log("[Ready]", clBlue);
    log.Redraw();
    EXPECT_EQ(paints->Count(), before + 1);
    ui.PumpFor(4 * TrafficLog::FrameMs);
    before = paints->Count();
    log.Log("[Led+13]", clRed);
    EXPECT_TRUE(ui.PumpUntil([&] { return paints->Count() > before; }, 2000))
        << "the view stayed held after the flood";
}

} // namespace
