#pragma once

#include "Application.h"
#include "Label.h"
#include "MappedPorts.h"
#include "ModalWatcher.h"
#include "RichEdit.h"
#include "Unit1.h"

#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <memory>

// The whole window, shown offscreen, with the keyboard on COM3 of a pseudo-terminal. The
// fixture waits until the search has found it, then forgets the probe.
class ConsoleWindow : public testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("KXR Virtual Com Test");
        keyboard = &ports.AddPort(
            3, "[Ready]",
            {{"[Firmware?]", "[Firmware=1.05]"}, {"[SerialNo?]", "[SerialNo=A0042]"}});
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return form->Label1->Caption() == "KXR found on COM3"; }, 5000));
        keyboard->ClearReceived();
    }

    void TearDown() override {
        Form1 = nullptr;
        form.reset();
    }

    // A point on line `line` of the command list, `column` characters in.
    QPoint OnLine(int line, int column = 2) const {
        QTextCursor cursor(form->RichEdit1->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return form->RichEdit1->cursorRect(cursor).center() + QPoint(2, 0);
    }
    // Right of the end of line `line`, near the list's right edge.
    QPoint RightOf(int line) const {
        return {form->RichEdit1->viewport()->width() - 3, OnLine(line).y()};
    }
    void PressList(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(form->RichEdit1->viewport(), button, {}, at);
        QTest::mouseRelease(form->RichEdit1->viewport(), button, {}, at);
    }
    // What reached the keyboard once `expected` bytes came (or the wait ran out).
    std::string SentAtLeast(const std::string& expected) {
        const std::string got = keyboard->WaitFor(expected.size());
        QTest::qWait(0);
        return got;
    }

    MappedPorts ports;
    KeyboardPeer* keyboard = nullptr;
    ModalWatcher boxes;
    std::unique_ptr<TForm1> form;
};
