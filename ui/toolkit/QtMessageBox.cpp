// Message boxes as modal Qt dialogs, with their Russian buttons.
#include "ui/toolkit/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace korvane {

namespace {

// A value outside the enum gets no icon.
QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The buttons shown, the default one Enter answers with, and the answer when the box closes
// without a button.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first;
    MessageResult dismissed; // the answer when the box is closed without a button
};

// For example YesNo closed without a button answers No; AbortRetryIgnore answers Abort. A value
// outside the enum gets OK alone.
ButtonSet qtButtons(MessageButtons buttons)
{
    using B = QMessageBox;
    switch (buttons) {
    case MessageButtons::Ok: return {B::Ok, B::Ok, MessageResult::Ok};
    case MessageButtons::OkCancel: return {B::Ok | B::Cancel, B::Ok, MessageResult::Cancel};
    case MessageButtons::YesNo: return {B::Yes | B::No, B::Yes, MessageResult::No};
    case MessageButtons::YesNoCancel:
        return {B::Yes | B::No | B::Cancel, B::Yes, MessageResult::Cancel};
    case MessageButtons::RetryCancel:
        return {B::Retry | B::Cancel, B::Retry, MessageResult::Cancel};
    case MessageButtons::AbortRetryIgnore:
        return {B::Abort | B::Retry | B::Ignore, B::Abort, MessageResult::Abort};
    }
    return {B::Ok, B::Ok, MessageResult::Ok};
}

// Any button not listed, including the no-button value when nothing was clicked, maps to the set's
// dismissed answer.
MessageResult result(QMessageBox::StandardButton clicked, MessageResult dismissed)
{
    switch (clicked) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Retry: return MessageResult::Retry;
    case QMessageBox::Abort: return MessageResult::Abort;
    case QMessageBox::Ignore: return MessageResult::Ignore;
    default: return dismissed;
    }
}

// The program's texts break lines with CR (or CR LF).
QString plainLines(QString text)
{
    // CR LF is replaced first, so it gives one line break and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QtMessageBox::QtMessageBox(QWidget* parent, UnseenBoxEcho echo) : m_parent(parent), m_echo(echo) {}

QtMessageBox::QtMessageBox(QWidget* parent, SelfClosing selfClosing, UnseenBoxEcho echo)
    : m_parent(parent)
    , m_selfClosing(std::move(selfClosing))
    , m_echo(echo)
{
}

MessageResult QtMessageBox::show(const QString& text, const QString& caption, MessageIcon icon,
                                 MessageButtons buttons)
{
    return showFailure(text, QString(), caption, icon, buttons);
}

MessageResult QtMessageBox::showFailure(const QString& text, const QString& reason, const QString& caption,
                                        MessageIcon icon, MessageButtons buttons)
{
    // Echoed before the box waits, so the line reaches the console or log even if the box is never
    // answered.
    m_echo.Write(text, caption, icon, reason);
    // Asked once per box; with no DelaySeconds function the box never closes by itself.
    const int delay = m_selfClosing.DelaySeconds ? m_selfClosing.DelaySeconds() : 0;
    if (m_echo.Unseen() && delay <= 0) {
        // Nobody can answer, and the box would not close by itself: OK
        // alone is taken as given; a choice waits, and says so.
        if (buttons == MessageButtons::Ok) {
            if (m_selfClosing.AfterClose)
                m_selfClosing.AfterClose();
            return MessageResult::Ok;
        }
        // A box with a choice is still shown and waits; the console only says that it waits.
        m_echo.WriteWaiting();
    }
    const ButtonSet set = qtButtons(buttons);
    // QPointer turns null if the given parent was destroyed, and the box then falls back to the
    // active window.
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    QMessageBox box(qtIcon(icon), caption, QString(), set.buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // Plain text keeps markup in the message from being interpreted; CR breaks become newlines
    // first.
    box.setText(plainLines(text));
    box.setDefaultButton(set.first);

    // Tells a timeout apart from a click, because done(Cancel) leaves no clicked button.
    bool expired = false;
    QTimer closer;
    if (delay > 0) {
        closer.setSingleShot(true);
        // The delay is in seconds; DelaySeconds 5 gives a 5000 ms single shot.
        closer.setInterval(delay * 1000);
        QObject::connect(&closer, &QTimer::timeout, &box, [&] {
            expired = true;
            if (m_selfClosing.Expired)
                m_selfClosing.Expired();
            box.done(QMessageBox::Cancel);
        });
        closer.start();
    }
    box.exec();
    // Stopped so that it cannot fire after the box has closed.
    closer.stop();
    if (m_selfClosing.AfterClose)
        m_selfClosing.AfterClose();
    // A timeout always answers Cancel, even for a button set without Cancel.
    if (expired)
        return MessageResult::Cancel;
    return result(box.standardButton(box.clickedButton()), set.dismissed);
}

} // namespace korvane
