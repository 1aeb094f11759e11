/*
 * Checks a label that sizes itself to its caption, keeps the caption as plain text in the code
 * page, reports clicks and sets its cursor. Each test gets a fresh label on a shown form, and the
 * mouse is imitated by events sent straight to the label.
 */
#include "Label.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Both points are in the widget's own coordinates. sendEvent delivers at once, so any click
// handler has run by the time this returns.
void Click(QWidget* w, Qt::MouseButton button, QPoint pressAt, QPoint releaseAt) {
    QMouseEvent press(QEvent::MouseButtonPress, pressAt, w->mapToGlobal(pressAt), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The button is named as the cause, but none is held any more, hence NoButton for the state.
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, w->mapToGlobal(releaseAt), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class LabelTest : public testing::Test {
protected:
    void SetUp() override {
        form.resize(600, 100);
        // The form is the parent and deletes the label, so the fixture does not.
        label = new TLabel(&form);
        label->move(161, 16);
        label->SetCaption("click here");
        form.show();
    }
    QWidget form;
    TLabel* label = nullptr;
};

TEST_F(LabelTest, FitsItsTextKeepingItsLeftEdge) {
    const int shortWidth = label->width();
    label->SetCaption("Firmware: ver 2.10 build 1234");
    EXPECT_EQ(label->x(), 161);
    EXPECT_EQ(label->y(), 16);
    EXPECT_GT(label->width(), shortWidth);
    EXPECT_EQ(label->size(), label->sizeHint());
    label->SetCaption("");
    EXPECT_EQ(label->x(), 161);
    EXPECT_LT(label->width(), shortWidth);
}

TEST_F(LabelTest, CaptionIsPlainTextInTheCodePage) {
    // The tags must survive as typed, and the byte 0xE9 must become U+00E9 on the screen and come
    // back as the same byte.
    label->SetCaption("<b>Serial no.: </b>\xE9");
    EXPECT_EQ(label->Caption(), "<b>Serial no.: </b>\xE9");
    EXPECT_EQ(label->text(), QString::fromUtf16(u"<b>Serial no.: </b>\u00E9"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(LabelTest, ClickIsALeftPressAndReleaseOnTheLabel) {
    int clicks = 0;
    label->OnClick = [&](TLabel* sender) {
        EXPECT_EQ(sender, label);
        ++clicks;
    };
    const QPoint inside(2, 2);
    struct Case {
        Qt::MouseButton button;
        QPoint releaseAt;
        int clicks;
    };
    // Only the left button counts, and the release at (-20, 200) lies outside the label, so that
    // press is no click.
    for (const Case& c :
         {Case{Qt::LeftButton, inside, 1}, Case{Qt::RightButton, inside, 0},
          Case{Qt::MiddleButton, inside, 0}, Case{Qt::LeftButton, QPoint(-20, 200), 0}}) {
        clicks = 0;
        Click(label, c.button, inside, c.releaseAt);
        EXPECT_EQ(clicks, c.clicks) << c.button;
    }
}

TEST_F(LabelTest, HandPointCursor) {
    label->SetCursorShape(TCursor::crHandPoint);
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    label->SetCursorShape(TCursor::crDefault);
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
