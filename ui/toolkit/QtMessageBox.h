// Message boxes as modal Qt dialogs.
#pragma once

#include "platform/MessageBox.h"
#include "ui/toolkit/UnseenBoxEcho.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvane {

// Message boxes as modal Qt dialogs over a given window, or else over the
// active one. The text is shown as plain text; a CR or CR LF breaks the line.
// The first button is the default one (Enter answers with it). Without a
// display what a box says also goes to the console and the daily log
// (UnseenBoxEcho). Then a box that would wait for ever (it does not close by
// itself) waits for nobody when its only answer is OK: it answers OK at once;
// one with a choice says on the console that it waits.
class QtMessageBox final : public MessageBox {
public:
    // A box that closes itself: after DelaySeconds() seconds (when that is
    // above 0) Expired runs and the box closes answering Cancel; AfterClose
    // runs after every box, however it was closed.
    struct SelfClosing {
        std::function<int()> DelaySeconds;
        std::function<void()> Expired;
        std::function<void()> AfterClose;
    };

    // Echo: where else a box's words go (by default as this process's
    // display decides).
    explicit QtMessageBox(QWidget* parent = nullptr, UnseenBoxEcho echo = UnseenBoxEcho::ForThisProcess());
    QtMessageBox(QWidget* parent, SelfClosing selfClosing, UnseenBoxEcho echo = UnseenBoxEcho::ForThisProcess());

    MessageResult show(const QString& text, const QString& caption, MessageIcon icon,
                       MessageButtons buttons) override;
    MessageResult showFailure(const QString& text, const QString& reason, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override;

    // While set (the program's start), every box's words go into the daily
    // log as well, display or not.
    void SetStarting(bool starting) { m_echo.SetStarting(starting); }

private:
    QPointer<QWidget> m_parent;
    SelfClosing m_selfClosing;
    UnseenBoxEcho m_echo;
};

} // namespace korvane
