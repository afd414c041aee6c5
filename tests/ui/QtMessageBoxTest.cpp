/*
 * Checks QtMessageBox, which shows a message as a QMessageBox and turns the button pressed into a
 * MessageResult. showAndAnswer starts a 5 ms timer before the blocking show call; the timer runs
 * inside the box's own event loop, finds the visible QMessageBox among the top-level widgets and
 * hands it to a handler that reads and answers it. With it the tests cover how MessageButtons map
 * to standard buttons, defaults and keys, and the plain text, title, icon and Russian captions.
 * The rest checks UnseenBoxEcho: NoDisplay judges from the platform name, DISPLAY and
 * WAYLAND_DISPLAY, and without a display a box's words go to a console FILE and the log, with
 * OK-only boxes returning Ok without standing; OpenLog and Console catch both.
 */
#include "ui/toolkit/QtMessageBox.h"
#include "platform/CodePages.h"
#include "support/LogFile.h"
#include "ui/program/ToolkitTranslations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace korvane;

namespace {

// Shows a box through QtMessageBox and lets handle() look at it and answer
// it from the event loop, as the operator would.
MessageResult showAndAnswer(QtMessageBox& boxes, const QString& text, const QString& caption, MessageIcon icon,
                            MessageButtons buttons, std::function<void(QMessageBox*)> handle)
{
    // The timer's slot runs inside the event loop that show below starts, so it must be started
    // before that call, which does not return until the box is answered.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                // Stopped first, so the handler runs once and not again while the box is still
                // closing.
                poll.stop();
                handle(box);
                return;
            }
        }
    });
    poll.start();
    // If no box ever stands, the timer just dies with this function.
    return boxes.show(text, caption, icon, buttons);
}

// Gives the echo false as its no-display flag, so the box stands and can be answered whatever
// platform the tests run on.
MessageResult showAndAnswer(const QString& text, const QString& caption, MessageIcon icon,
                            MessageButtons buttons, std::function<void(QMessageBox*)> handle)
{
    // A box on a screen: one that nobody sees, with OK alone, would not stand.
    QtMessageBox boxes(nullptr, UnseenBoxEcho(false));
    return showAndAnswer(boxes, text, caption, icon, buttons, std::move(handle));
}

// ---- Buttons and answers ----

struct AnswerCase {
    const char* name;
    MessageButtons buttons;
    QMessageBox::StandardButtons offered;
    // The button the box must hold as its default.
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton clicked;
    MessageResult result;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, ClickedButtonIsTheAnswer)
{
    const AnswerCase& c = GetParam();
    QMessageBox::StandardButtons offered;
    // NoButton until the handler runs, so a box that never stood fails the comparison.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

    const MessageResult r = showAndAnswer("text", "caption", MessageIcon::Question, c.buttons,
                                          [&](QMessageBox* box) {
                                              offered = box->standardButtons();
                                              // standardButton turns the default QPushButton back
                                              // into its enum value for the comparison.
                                              defaultButton = box->standardButton(box->defaultButton());
                                              box->button(c.clicked)->click();
                                          });

    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(defaultButton, c.defaultButton);
    EXPECT_EQ(r, c.result);
}

using B = QMessageBox;
// In each case the default is the first button offered, Ok, Yes, Retry or Abort; the result
// follows the button clicked, not the default.
INSTANTIATE_TEST_SUITE_P(
    Boxes, AnswerTest,
    ::testing::Values(
        AnswerCase{"Ok", MessageButtons::Ok, B::Ok, B::Ok, B::Ok, MessageResult::Ok},
        AnswerCase{"OkCancelOk", MessageButtons::OkCancel, B::Ok | B::Cancel, B::Ok, B::Ok,
                   MessageResult::Ok},
        AnswerCase{"OkCancelCancel", MessageButtons::OkCancel, B::Ok | B::Cancel, B::Ok,
                   B::Cancel, MessageResult::Cancel},
        AnswerCase{"YesNoYes", MessageButtons::YesNo, B::Yes | B::No, B::Yes, B::Yes,
                   MessageResult::Yes},
        AnswerCase{"YesNoNo", MessageButtons::YesNo, B::Yes | B::No, B::Yes, B::No,
                   MessageResult::No},
        AnswerCase{"YesNoCancelCancel", MessageButtons::YesNoCancel, B::Yes | B::No | B::Cancel,
                   B::Yes, B::Cancel, MessageResult::Cancel},
        AnswerCase{"RetryCancelRetry", MessageButtons::RetryCancel, B::Retry | B::Cancel,
                   B::Retry, B::Retry, MessageResult::Retry},
        AnswerCase{"AbortRetryIgnoreIgnore", MessageButtons::AbortRetryIgnore,
                   B::Abort | B::Retry | B::Ignore, B::Abort, B::Ignore, MessageResult::Ignore},
        AnswerCase{"AbortRetryIgnoreAbort", MessageButtons::AbortRetryIgnore,
                   B::Abort | B::Retry | B::Ignore, B::Abort, B::Abort, MessageResult::Abort}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- Keys ----

struct KeyCase {
    const char* name;
    MessageButtons buttons;
    Qt::Key key;
    MessageResult result;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, KeyAnswersTheBox)
{
    const KeyCase& c = GetParam();
    const MessageResult r = showAndAnswer("text", "caption", MessageIcon::Warning, c.buttons,
                                          [&](QMessageBox* box) { QTest::keyClick(box, c.key); });
    EXPECT_EQ(r, c.result);
}

// Return takes the default, Yes; Escape gives Cancel where Cancel is offered, and No on a Yes/No
// box, which has no Cancel.
INSTANTIATE_TEST_SUITE_P(
    Boxes, KeyTest,
    ::testing::Values(KeyCase{"EnterTakesTheFirstButton", MessageButtons::YesNoCancel,
                              Qt::Key_Return, MessageResult::Yes},
                      KeyCase{"EscapeCancels", MessageButtons::OkCancel, Qt::Key_Escape,
                              MessageResult::Cancel},
                      KeyCase{"EscapeOnAQuestionSaysNo", MessageButtons::YesNo, Qt::Key_Escape,
                              MessageResult::No}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// ---- What the box shows ----

TEST(QtMessageBoxTest, ShowsTheTextPlainWithItsLineBreaks)
{
    QString text;
    QString title;
    // AutoText at first, so the check shows that show set the format to PlainText.
    Qt::TextFormat format = Qt::AutoText;
    showAndAnswer(QString::fromUtf8("Не могу переименовать файл\rC:\\MAIL2\\<TLG00001.REC>\r\nКонец"),
                  QString::fromUtf8("Канал 1"), MessageIcon::Error, MessageButtons::Ok,
                  [&](QMessageBox* box) {
                      text = box->text();
                      title = box->windowTitle();
                      format = box->textFormat();
                      box->button(QMessageBox::Ok)->click();
                  });

    // A lone \r and \r\n both become \n, and the angle brackets stay as text because the format is
    // plain.
    EXPECT_EQ(text, QString::fromUtf8("Не могу переименовать файл\nC:\\MAIL2\\<TLG00001.REC>\nКонец"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, QString::fromUtf8("Канал 1"));
}

TEST(QtMessageBoxTest, IconsMatchTheKindOfMessage)
{
    // MessageIcon::Error shows as the Critical icon; the others keep their names.
    const std::pair<MessageIcon, QMessageBox::Icon> cases[] = {
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Information, QMessageBox::Information},
        {MessageIcon::Warning, QMessageBox::Warning},
        {MessageIcon::Error, QMessageBox::Critical},
        {MessageIcon::Question, QMessageBox::Question},
    };
    for (const auto& [icon, expected] : cases) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        showAndAnswer("text", "caption", icon, MessageButtons::Ok, [&](QMessageBox* box) {
            shown = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        // Cast to int so gtest can print which icon failed.
        EXPECT_EQ(shown, expected) << "icon " << static_cast<int>(icon);
    }
}

// The standard buttons under the program's Russian questions speak Russian:
// the toolkit's own translations are installed (and taken away after).
TEST(QtMessageBoxTest, StandardButtonsReadInRussianWithTheToolkitTranslations)
{
    ToolkitTranslator translator;
    ASSERT_TRUE(InstallToolkitTranslations(translator));
    QStringList captions;
    showAndAnswer("Выйти?", "Подтверждение", MessageIcon::Question, MessageButtons::YesNoCancel,
                  [&](QMessageBox* box) {
                      for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                          captions << box->button(b)->text().remove(u'&');
                      box->button(QMessageBox::Cancel)->click();
                  });
    // Taken out before the translator leaves scope, so the tests after this see untranslated
    // toolkit texts.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
}

// ---- Without a display ----

TEST(UnseenBoxEchoTest, NoDisplayIsAPlatformThatDrawsNowhereOrNoDisplayNamed)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool noDisplay;
    };
    // offscreen and minimal count as no display whatever the two variables hold; xcb counts as one
    // only with DISPLAY set, and wayland with WAYLAND_DISPLAY set counts as one too.
    const Case cases[] = {
        {"offscreen", "", "", true},       {"offscreen", ":0", "wayland-0", true}, {"minimal", ":0", "", true},
        {"xcb", "", "", true},             {"xcb", ":0", "", false},               {"wayland", "", "wayland-0", false},
        {"xcb", ":7", "wayland-0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnseenBoxEcho::NoDisplay(QString::fromLatin1(c.platform), QString::fromLatin1(c.display),
                                           QString::fromLatin1(c.wayland)),
                  c.noDisplay)
            << c.platform << " DISPLAY=" << c.display << " WAYLAND_DISPLAY=" << c.wayland;
}

// The program's daily log, open in a folder of its own while a test runs
// (and written, whatever a main window closed before left LogOff at).
class OpenLog {
public:
    // folder_ is declared before log_, so the temporary folder exists when log_ is built on its
    // path; the global log and LogOff are saved for the destructor.
    OpenLog() : log_(folder_.path()), before_(LogFile), offBefore_(LogOff)
    {
        LogFile = &log_;
        LogOff = false;
    }
    ~OpenLog()
    {
        LogFile = before_;
        LogOff = offBefore_;
    }
    // Not copyable: a copy's destructor would put the globals back a second time.
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;

    // Every line written so far, without its time.
    QStringList Lines() const
    {
        QStringList lines;
        const QDir dir(log_.LogDir());
        // Every .log file in the folder, by name, so lines come in file order.
        for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The log is CP1251 with CRLF line ends; section keeps what follows the first double
            // space, dropping the time in front.
            for (const QString& line : codepage::fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                lines << line.section(QStringLiteral("  "), 1);
        }
        return lines;
    }

private:
    QTemporaryDir folder_;
    TLogFile log_;
    TLogFile* before_;
    bool offBefore_;
};

// What a test's console received.
class Console {
public:
    // A temporary FILE, closed and so removed by fclose when the Console dies.
    Console() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* File() const { return file_.get(); }
    QString Text() const
    {
        // Flushed and rewound so everything written through the same FILE so far is read from its
        // start, as UTF-8.
        std::fflush(file_.get());
        std::rewind(file_.get());
        QByteArray bytes;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get()))
            bytes.append(buffer, static_cast<qsizetype>(n));
        return QString::fromUtf8(bytes);
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

struct UnseenCase {
    const char* name;
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::StandardButton answer;
    const char* caption;
    const char* text;
    const char* line;
    // Empty by default: only the last OK case below gives one.
    const char* reason = ""; // what the system said of the failure
};

// The console's line of a box that waits without a display.
QString WaitingLine()
{
    // The PID is part of the line, so the expected text is built here rather than in the table.
    return QStringLiteral("Программа ждет ответа, а без дисплея ответить нельзя: завершите ее клавишами Ctrl+C или "
                          "командой kill %1.")
        .arg(QCoreApplication::applicationPid());
}

void PrintTo(const UnseenCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnseenBoxTest : public ::testing::TestWithParam<UnseenCase> {};

// With no display, a box with a choice says its words on the console and in
// the log before it waits, and the console that it waits and how the
// program is ended: while it stands, both already say it.
TEST_P(UnseenBoxTest, WithoutADisplayTheBoxSaysItOnTheConsoleAndInTheLog)
{
    const UnseenCase& c = GetParam();
    OpenLog log;
    Console console;
    // NoDisplay on offscreen is true, so the echo acts as if no display were there, writing to the
    // Console's FILE.
    QtMessageBox boxes(nullptr, UnseenBoxEcho(UnseenBoxEcho::NoDisplay(QStringLiteral("offscreen"), {}, {}),
                                              console.File()));
    QString consoleWhileShown;
    QStringList logWhileShown;
    showAndAnswer(boxes, QString::fromUtf8(c.text), QString::fromUtf8(c.caption), c.icon, c.buttons,
                  [&](QMessageBox* box) {
                      // Read while the box still stands, so both show what was written before the
                      // wait began.
                      consoleWhileShown = console.Text();
                      logWhileShown = log.Lines();
                      box->button(c.answer)->click();
                  });
    const QString line = QString::fromUtf8(c.line);
    // The console has the box's line, then the waiting line; the log has the box's line alone.
    EXPECT_EQ(consoleWhileShown, line + QLatin1Char('\n') + WaitingLine() + QLatin1Char('\n'));
    EXPECT_EQ(logWhileShown, QStringList{line});
}

// The line is the kind's word, the caption in «», a colon and the text with its \r\n turned to " /
// ": a Warning reads Предупреждение and a Question Вопрос.
INSTANTIATE_TEST_SUITE_P(
    Boxes, UnseenBoxTest,
    ::testing::Values(
        UnseenCase{"Warning", MessageIcon::Warning, MessageButtons::OkCancel, QMessageBox::Cancel, "Внимание",
                   "Таблица абонентов не открыта.\r\nКаналы ждут.",
                   "Предупреждение «Внимание»: Таблица абонентов не открыта. / Каналы ждут."},
        UnseenCase{"Question", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::No, "Подтверждение",
                   "Выйти из программы?", "Вопрос «Подтверждение»: Выйти из программы?"}),
    [](const ::testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

class UnseenOkBoxTest : public ::testing::TestWithParam<UnseenCase> {};

// With no display, a box whose only answer is OK waits for nobody: its words
// go to the console and the log, and the caller goes on as after OK. So does
// a box that would close by itself, but has no delay to do it after.
TEST_P(UnseenOkBoxTest, WithoutADisplayTheBoxIsAnsweredOkAtOnce)
{
    const UnseenCase& c = GetParam();
    // Each pass builds its own log, console and box, so the two variants share nothing.
    for (const bool selfClosing : {false, true}) {
        SCOPED_TRACE(selfClosing ? "self-closing" : "plain");
        OpenLog log;
        Console console;
        const UnseenBoxEcho echo(UnseenBoxEcho::NoDisplay(QStringLiteral("offscreen"), {}, {}), console.File());
        int closed = 0;
        // The self-closing variant, whose first callable returns 0 and whose third counts its
        // calls in closed.
        QtMessageBox boxes = selfClosing ? QtMessageBox(nullptr, {[] { return 0; }, {}, [&closed] { ++closed; }}, echo)
                                         : QtMessageBox(nullptr, echo);
        // A box that did stand would be answered, and noted.
        int stood = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ++stood;
                    box->button(c.answer)->click();
                }
        });
        poll.start();
        // showFailure takes the system's reason apart from the text; it is added in parentheses to
        // the line, as the last case below shows.
        const MessageResult answer = boxes.showFailure(QString::fromUtf8(c.text), QString::fromUtf8(c.reason),
                                                       QString::fromUtf8(c.caption), c.icon, c.buttons);
        EXPECT_EQ(answer, MessageResult::Ok);
        EXPECT_EQ(stood, 0);
        // The self-closing variant's third callable runs exactly once though the box never stood.
        EXPECT_EQ(closed, selfClosing ? 1 : 0);
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(console.Text(), line + QLatin1Char('\n'));
        EXPECT_EQ(log.Lines(), QStringList{line});
    }
}

// The caption is dropped when it already is the kind's word, Ошибка; no caption gives Сообщение;
// blanks ending a line go, a lone \r becomes " / " and a closing \n leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Boxes, UnseenOkBoxTest,
    ::testing::Values(
        UnseenCase{"Error", MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, "Канал 1",
                   "Не могу открыть порт\r/dev/ttyUSB0", "Ошибка «Канал 1»: Не могу открыть порт / /dev/ttyUSB0"},
        UnseenCase{"CaptionedWithTheKind", MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, "Ошибка",
                   "Не могу открыть COM-порт: 1-й канал", "Ошибка: Не могу открыть COM-порт: 1-й канал"},
        UnseenCase{"Uncaptioned", MessageIcon::Information, MessageButtons::Ok, QMessageBox::Ok, "",
                   "Готово\n", "Сообщение: Готово"},
        UnseenCase{"LinesEndingInBlanks", MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, "Ошибка",
                   "Ошибка чтения из файла режимов \r/opt/korvane/DC2.PRO ",
                   "Ошибка: Ошибка чтения из файла режимов / /opt/korvane/DC2.PRO"},
        UnseenCase{"WithTheSystemsReason", MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, "Ошибка",
                   "Не могу открыть COM-порт: 1-й канал",
                   "Ошибка: Не могу открыть COM-порт: 1-й канал (/dev/ttyUSB0: No such file or directory)",
                   "/dev/ttyUSB0: No such file or directory"}),
    [](const ::testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

// With a display the box alone says it: nothing on the console, nothing in
// the log.
TEST(UnseenBoxEchoTest, WithADisplayOnlyTheBoxSaysIt)
{
    OpenLog log;
    Console console;
    // xcb with DISPLAY set counts as a display.
    QtMessageBox boxes(nullptr, UnseenBoxEcho(UnseenBoxEcho::NoDisplay(QStringLiteral("xcb"), QStringLiteral(":0"), {}),
                                              console.File()));
    for (const MessageIcon icon : {MessageIcon::Error, MessageIcon::Warning, MessageIcon::Question})
        showAndAnswer(boxes, QStringLiteral("Не могу открыть порт"), QStringLiteral("Канал 1"), icon, MessageButtons::Ok,
                      [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(console.Text(), QString());
    EXPECT_EQ(log.Lines(), QStringList());
}

// While the program starts, a box's words go into the log with a display as
// well (the box stands on the screen, the console stays quiet); once it
// runs, the box alone says it.
TEST(UnseenBoxEchoTest, WithADisplayTheStartsBoxesGoToTheLogToo)
{
    OpenLog log;
    Console console;
    QtMessageBox boxes(nullptr, UnseenBoxEcho(UnseenBoxEcho::NoDisplay(QStringLiteral("xcb"), QStringLiteral(":0"), {}),
                                              console.File()));
    const auto answer = [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };
    // From here until SetStarting(false) the program counts as starting.
    boxes.SetStarting(true);
    QTimer poll;
    poll.setInterval(5);
    // This timer answers every box it finds and runs until stopped below, since showFailure does
    // not go through showAndAnswer.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                answer(box);
    });
    poll.start();
    boxes.showFailure(QStringLiteral("Не могу открыть COM-порт: 1-й канал"),
                      QStringLiteral("/dev/ttyUSB0: No such file or directory"), QStringLiteral("Ошибка"),
                      MessageIcon::Error, MessageButtons::Ok);
    // Stopped before showAndAnswer starts its own timer for the next box.
    poll.stop();
    boxes.SetStarting(false);
    showAndAnswer(boxes, QStringLiteral("Нет активных каналов!"), QStringLiteral("Ошибка"), MessageIcon::Error,
                  MessageButtons::Ok, answer);
    EXPECT_EQ(console.Text(), QString());
    // Only the box shown while starting is in the log, with the system's reason in parentheses.
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral(
                               "Ошибка: Не могу открыть COM-порт: 1-й канал (/dev/ttyUSB0: No such file or directory)")});
}

} // namespace
