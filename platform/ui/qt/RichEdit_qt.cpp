// The rich edit control on Qt: the view of RichView_qt.h, which keeps the text and its colour
// runs and lays out only what is asked of it. Lines are its rows; text goes in as plain
// characters, control bytes as their markers.
#include "NativeControl_qt.h"
#include "RichRows.h"
#include "RichView_qt.h"

#include <kxr/ControlMarkers.h>
#include <kxr/ErrorBox.h>
#include <kxr/RichEdit.h>
#include <kxr/WinControl.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace kxr {

namespace {

struct RichEditNative : detail::NativeControl {
    RichEditNative(QWidget* parent, TRichEdit& owner)
        : NativeControl(new qt::RichView(parent)), owner(owner) {
        View().onPress = [this](QMouseEvent* event, bool doubleClick) {
            FireMouseDown(event, doubleClick);
        };
    }
    QWidget* Surface() const override { return widget ? View().viewport() : nullptr; }
    qt::RichView& View() const { return static_cast<qt::RichView&>(*widget); }

    void FireMouseDown(QMouseEvent* event, bool doubleClick) {
        if (!owner.OnMouseDown)
            return;
        TMouseButton button = TMouseButton::mbLeft;
        if (event->button() == Qt::RightButton)
            button = TMouseButton::mbRight;
        else if (event->button() == Qt::MiddleButton)
            button = TMouseButton::mbMiddle;
        TShiftState shift = 0;
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & Qt::ShiftModifier)
            shift |= ssShift;
        if (mods & Qt::AltModifier)
            shift |= ssAlt;
        if (mods & Qt::ControlModifier)
            shift |= ssCtrl;
        if (event->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (event->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (event->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        if (doubleClick)
            shift |= ssDouble;
        const QPoint at = event->position().toPoint();
        Guarded([&] { owner.OnMouseDown(&owner, button, shift, at.x(), at.y()); });
    }

    TRichEdit& owner;
};

qt::RichView& ViewOf(const TRichEdit& edit) {
    return static_cast<RichEditNative&>(edit.Native()).View();
}

TColor FromQColor(const QColor& c) {
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
           (static_cast<TColor>(c.blue()) << 16);
}

// Putting the caret somewhere gives the insertion point the colour of what it follows (of the
// selection's first character, when there is a selection), as in the rich edit control.
void TakeColourAtSelection(qt::RichView& view) {
    const int from = std::min(view.Anchor(), view.Caret());
    if (view.Anchor() != view.Caret())
        view.SetInsertionColour(view.ColourAt(from));
    else
        view.SetInsertionColour(from > 0 ? view.ColourAt(from - 1) : QColor());
}

detail::LaidOutRows RowsOf(const qt::RichView& view) {
    const auto& rows = view.Rows();
    return {static_cast<int>(rows.size()),
            [&rows](int row) { return rows[static_cast<std::size_t>(row)].start; },
            [&rows](int row) { return rows[static_cast<std::size_t>(row)].length; }};
}

} // namespace

// --- TRichEditLines ---------------------------------------------------------------------

int TRichEditLines::Count() const {
    return detail::CountedLines(RowsOf(ViewOf(view_)));
}

void TRichEditLines::DeleteFirst(int count) {
    // One edit: a long paragraph is broken into rows once instead of once per row.
    qt::RichView& view = ViewOf(view_);
    const int end = detail::EndOfFirstLines(RowsOf(view), count);
    if (end > 0)
        view.Replace(0, end, QString(), QColor());
}

std::string TRichEditLines::operator[](int index) const {
    const qt::RichView& view = ViewOf(view_);
    const auto& rows = view.Rows();
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return {};
    const auto& row = rows[static_cast<std::size_t>(index)];
    return qt::ToAnsi(view.Text().mid(row.start, row.length));
}

void detail::HoldDrawing(TRichEdit& view) {
    // Every step of an edit would otherwise scroll and redraw the whole picture of the view.
    ViewOf(view).viewport()->setUpdatesEnabled(false);
}

void detail::LetDrawingGo(TRichEdit& view) {
    ViewOf(view).viewport()->setUpdatesEnabled(true);
}

// --- TTextAttributes --------------------------------------------------------------------

TColor TTextAttributes::Color() const {
    const qt::RichView& view = ViewOf(view_);
    const QColor c = view.InsertionColour();
    return FromQColor(c.isValid() ? c : view.palette().color(QPalette::Text));
}

void TTextAttributes::SetColor(TColor colour) {
    ViewOf(view_).SetInsertionColour(qt::ToQColor(colour));
}

// --- TRichEdit --------------------------------------------------------------------------

TRichEdit::TRichEdit(TWinControl* parent)
    : TControl(parent, std::make_unique<RichEditNative>(qt::ClientOf(parent), *this)) {
    SetTabStop(true);
}

TRichEdit::~TRichEdit() = default;

int TRichEdit::SelStart() const {
    const qt::RichView& view = ViewOf(*this);
    return std::min(view.Anchor(), view.Caret());
}

// Moving the caret and replacing the selection leave the view where it was, as in the rich
// edit control; only scrolling the caret into view (kEmScrollCaret) moves it.
void TRichEdit::SetSelStart(int position) {
    qt::RichView& view = ViewOf(*this);
    const int at = std::clamp(position, 0, view.Length());
    view.Select(at, at);
    TakeColourAtSelection(view);
}

int TRichEdit::SelLength() const {
    const qt::RichView& view = ViewOf(*this);
    return std::abs(view.Caret() - view.Anchor());
}

void TRichEdit::SetSelLength(int length) {
    qt::RichView& view = ViewOf(*this);
    const int start = SelStart();
    view.Select(start, std::clamp(start + std::max(length, 0), 0, view.Length()));
    TakeColourAtSelection(view);
}

void TRichEdit::SetSelText(const std::string& bytes) {
    qt::RichView& view = ViewOf(*this);
    const int from = SelStart();
    const int removed = SelLength();
    const int before = view.Length();
    // The characters as they are: no markup is ever interpreted.
    view.Replace(from, from + removed, qt::Shown(bytes, LineBreaks::Keep),
                 view.InsertionColour());
    const int end = from + (view.Length() - before) + removed;
    view.Select(end, end);
}

void TRichEdit::Clear() {
    qt::RichView& view = ViewOf(*this);
    view.Replace(0, view.Length(), QString(), QColor());
    view.Select(0, 0);
    view.SetInsertionColour(QColor());
}

std::intptr_t TRichEdit::Perform(unsigned message, std::uintptr_t, std::intptr_t lParam) {
    qt::RichView& view = ViewOf(*this);
    switch (message) {
    case kEmScrollCaret:
        view.ScrollToCaret();
        return 0;
    case kEmCharFromPos: {
        const auto* point = reinterpret_cast<const std::int32_t*>(lParam);
        view.UpdateScrollRange(); // where the rows are depends on how far the view scrolled
        return point ? view.CharacterAt(QPoint(point[0], point[1])) : -1;
    }
    case kEmExLineFromChar:
        return view.RowOf(std::clamp(static_cast<int>(lParam), 0, view.Length()));
    default:
        return 0;
    }
}

void TRichEdit::SetReadOnly(bool) {
    // The view takes no typing whatever this says (RichView_qt.h): the program makes every rich
    // edit read-only before anyone can type into it.
}

void TRichEdit::SetWordWrap(bool wrap) {
    ViewOf(*this).SetWrap(wrap);
}

void TRichEdit::SetScrollBars(TScrollStyle style) {
    const detail::ScrollBarsAsked asked = detail::ScrollBarsOf(style);
    qt::RichView& view = ViewOf(*this);
    view.setVerticalScrollBarPolicy(asked.vertical ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(asked.horizontal ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
}

void TRichEdit::SetBorderStyle(TBorderStyle style) {
    ViewOf(*this).setFrameShape(style == TBorderStyle::bsNone ? QFrame::NoFrame
                                                              : QFrame::StyledPanel);
}

void TRichEdit::SetCopyMenu(bool on) {
    qt::RichView& view = ViewOf(*this);
    view.copyMenu = on;
    view.setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void TRichEdit::AddMenuItem(const std::string& caption, TNotifyEvent onClick) {
    ViewOf(*this).menuItems.emplace_back(
        qt::FromAnsi(caption),
        [this, onClick = std::move(onClick)] { Guarded([&] { onClick(this); }); });
}

} // namespace kxr
