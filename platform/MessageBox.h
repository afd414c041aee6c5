#pragma once

#include <QString>

namespace korvane {

// The kinds of message box the program shows. The engine and the stores
// never show a window themselves: they report through a MessageBox that
// ui/ implements with real dialogs and tests replace with a recording fake.
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class MessageBox {
public:
    virtual ~MessageBox() = default;

    // Shows Text under Caption and waits for the operator's answer.
    virtual MessageResult show(const QString& text, const QString& caption,
                               MessageIcon icon = MessageIcon::Error,
                               MessageButtons buttons = MessageButtons::Ok) = 0;

    // As show(), for a failure the system gave its reason for (a device and
    // its error: "/dev/ttyUSB0: No such file or directory"). The box shows
    // Text alone; where its words are written down as well (the daily log,
    // a console) the reason follows them.
    virtual MessageResult showFailure(const QString& text, const QString& reason, const QString& caption,
                                      MessageIcon icon = MessageIcon::Error,
                                      MessageButtons buttons = MessageButtons::Ok)
    {
        (void)reason;
        return show(text, caption, icon, buttons);
    }
};

} // namespace korvane
