// A status bar of fixed-width text panels: their widths, texts and the stretching last one.
#include "ui/mainwindow/StatusPanels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace korvane {

namespace {
// Inset in pixels between a panel's edge and its frame and text. It also adds to the bar's
// preferred height.
constexpr int Margin = 2;
}

// The texts, alignments and elide modes are sized to the number of widths. Any panel index valid
// for widths_ is therefore valid for every per-panel list. New panels are left-aligned, vertically
// centred and cut at the right.
StatusPanels::StatusPanels(QList<int> widths, QWidget* parent)
    : QWidget(parent)
    , widths_(std::move(widths))
    , texts_(widths_.size())
    , alignments_(widths_.size(), Qt::AlignLeft | Qt::AlignVCenter)
    , elideModes_(widths_.size(), Qt::ElideRight)
{
    // Without tracking, mouseMoveEvent arrives only while a button is held, and the hints would
    // not follow the mouse.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusPanels::SetPanelText(int panel, const QString& text)
{
    // An index out of range is ignored. Setting the same text again causes no repaint.
    if (panel < 0 || panel >= texts_.size() || texts_[panel] == text)
        return;
    texts_[panel] = text;
    update(PanelRect(panel));
}

void StatusPanels::SetPanelAlignment(int panel, Qt::Alignment alignment)
{
    // No update() is called here, so a new alignment shows at the next repaint.
    if (panel >= 0 && panel < alignments_.size())
        alignments_[panel] = alignment | Qt::AlignVCenter;
}

void StatusPanels::SetPanelElideMode(int panel, Qt::TextElideMode mode)
{
    if (panel < 0 || panel >= elideModes_.size() || elideModes_[panel] == mode)
        return;
    elideModes_[panel] = mode;
    update(PanelRect(panel));
}

QRect StatusPanels::PanelRect(int panel) const
{
    int left = 0;
    // The left edge is the sum of the widths before the panel. With widths 150, 150, 130, panel 2
    // starts at 300.
    for (int i = 0; i < panel && i < widths_.size(); ++i)
        left += widths_[i];
    int width = widths_.value(panel);
    // With a bar 700 wide and five panels summing to 540, the last (50 wide, left at 490) gets
    // max(50, 210) = 210. A panel index out of range gets width 0 from value().
    if (panel == widths_.size() - 1)
        width = std::max(width, this->width() - left);
    return QRect(left, 0, width, height());
}

QRect StatusPanels::TextRect(int panel) const
{
    // The text is inset 2 on the left and 4 on the right, so a 150-wide panel leaves 144 pixels
    // for its text.
    return PanelRect(panel).adjusted(Margin, 1, -2 * Margin, -1);
}

int StatusPanels::TextRoom(int panel) const
{
    return TextRect(panel).width();
}

QString StatusPanels::ShownText(int panel) const
{
    if (panel < 0 || panel >= texts_.size())
        return {};
    return fontMetrics().elidedText(texts_[panel], elideModes_[panel], TextRoom(panel));
}

int StatusPanels::PanelAt(int x) const
{
    // Take x = 320 with widths 150, 150, 130: x goes to 170, then 20, then -110, so the result is
    // panel 2. Any negative x gives panel 0, and an empty bar gives -1.
    for (int i = 0; i < widths_.size(); ++i) {
        x -= widths_[i];
        if (x < 0)
            return i;
    }
    return static_cast<int>(widths_.size()) - 1;
}

void StatusPanels::MouseMovedTo(int x)
{
    // Panels past the end of hints_, or with an empty hint, leave hint_ and the tips as they were.
    const QString hint = hints_.value(PanelAt(x));
    if (hint.isEmpty())
        return;
    hint_ = hint;
    setToolTip(hint_);
    setStatusTip(hint_);
}

QSize StatusPanels::sizeHint() const
{
    int width = 0;
    for (int w : widths_)
        width += w;
    // The width is the plain sum of the panels and ignores the last panel's stretch. The height is
    // the font's height plus both margins and 6.
    return {width, fontMetrics().height() + 2 * Margin + 6};
}

void StatusPanels::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (int i = 0; i < widths_.size(); ++i) {
        // A panel whose text changed is repainted alone (the tick
        // statistics change twenty times a second): the others stay as drawn.
        if (!event->rect().intersects(PanelRect(i)))
            continue;
        QStyleOptionFrame frame;
        frame.initFrom(this);
        // The frame stops Margin short on the right, leaving a gap between neighbouring panels.
        frame.rect = PanelRect(i).adjusted(0, 1, -Margin, -1);
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &p, this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(TextRect(i), static_cast<int>(alignments_[i]), ShownText(i));
    }
}

void StatusPanels::mouseMoveEvent(QMouseEvent* event)
{
    MouseMovedTo(event->position().toPoint().x());
    QWidget::mouseMoveEvent(event);
}

void StatusPanels::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The signal is emitted after the base handling, so receivers see the new width in PanelRect
    // and TextRoom.
    emit Resized();
}

} // namespace korvane
