// Text that reaches a channel window other than as a key press (an input
// method's commit: dead keys, Compose, a composing input method), and the
// refusal box of typing that cannot go out.
#include "tests/ui/ChannelWindowFixture.h"
#include "tests/ui/QtPrinters.h"

#include "engine/ChannelKeyRing.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

using namespace korvane;
using korvane::test::ChannelWindowFixture;

namespace {

using ChannelWindowTextInputTest = ChannelWindowFixture;

void Compose(QWidget* widget, const QString& preedit, const QString& commit, int replaceFrom = 0,
             int replaceLength = 0)
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit, replaceFrom, replaceLength);
    QApplication::sendEvent(widget, &event);
}

const QString ControlRefusal =
    QStringLiteral("Контроль - канал 3\rВ режиме \"Контроль\" передача невозможна!\r"
                   "Необходимо перейти в режим \"Диалог\", выбрав команду \"Вызов\" (F9)");
const QString DialogRefusal =
    QStringLiteral("Диалог - канал 3\rСоединение не установлено. Передача невозможна!");

// An input method's text goes where a typed key's character goes: to the
// line in a connected Dialog, shown only when the engine sends it; refused
// (the chime and one box) otherwise. The text being composed is never put
// into the text, nor is anything the input method asks to replace.
TEST_F(ChannelWindowTextInputTest, InputMethodTextGoesTheWayTypedKeysGo)
{
    enum class Mode { Control, Connected, NotConnected };
    struct Case {
        const char* what;
        Mode mode;
        QString preedit;
        QString commit;
        int replaceFrom;
        int replaceLength;
        QString line;    // what goes to the line
        QString refusal; // the box, if any
    };
    const Case cases[] = {
        {"dead acute, then space", Mode::Connected, "", "'", 0, 0, "'", ""},
        {"dead diaeresis, then space", Mode::Connected, "", "\"", 0, 0, "\"", ""},
        {"dead acute, then e", Mode::Connected, "", "é", 0, 0, "é", ""},
        {"dead acute, then c: both characters", Mode::Connected, "", "'c", 0, 0, "'c", ""},
        {"Russian letters from an input method", Mode::Connected, "", "пр", 0, 0, "пр", ""},
        {"a carriage return", Mode::Connected, "", "\r", 0, 0, "\r\n", ""},
        {"composing only", Mode::Connected, "'", "", 0, 0, "", ""},
        {"committed while the next is composed", Mode::Connected, "'", "a", 0, 0, "a", ""},
        {"commit replacing the shown text before it", Mode::Connected, "", "e", -1, 1, "e", ""},
        {"Control: one character", Mode::Control, "", "'", 0, 0, "", ControlRefusal},
        {"Control: several characters, one refusal", Mode::Control, "", "ab\"", 0, 0, "",
         ControlRefusal},
        {"Control: composing only", Mode::Control, "'", "", 0, 0, "", ""},
        {"Dialog without a connection", Mode::NotConnected, "", "é", 0, 0, "", DialogRefusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.mode) {
        case Mode::Control: Engine(false, ChannelStates::Idle); break;
        case Mode::Connected: Engine(true, ChannelStates::Connected); break;
        case Mode::NotConnected: Engine(true, ChannelStates::Dialling); break;
        }
        window->Window().ClearText();
        for (QChar ch : QStringLiteral("XY"))
            window->Window().SendMemoChar(ch);
        channelBox.shown.clear();
        chimes = 0;

        Compose(window->Memo(), c.preedit, c.commit, c.replaceFrom, c.replaceLength);
        ChimeSounds();

        EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("XY"));
        EXPECT_EQ(Ring(), c.line);
        EXPECT_EQ(channelBox.texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        EXPECT_EQ(chimes, c.refusal.isEmpty() ? 0 : 1);
        Compose(window->Memo(), QString(), QString()); // the composition ends
    }
}

// The whole of a commit waits in the key ring, or as much as fits: the rest
// is refused as a typed key is, and heard once.
TEST_F(ChannelWindowTextInputTest, InputMethodTextBeyondAFullRingIsHeard)
{
    Engine(true, ChannelStates::Connected);
    channelBox.shown.clear();
    const QString waiting(ChannelKeyRing::Size - 2, u'a');
    QTest::keyClicks(window->Memo(), waiting);
    Compose(window->Memo(), QString(), QStringLiteral("bcd"));
    EXPECT_EQ(chimes, 1);
    EXPECT_TRUE(channelBox.shown.isEmpty());
    EXPECT_EQ(Ring(), waiting + u'b');
    EXPECT_EQ(window->Memo()->toPlainText(), QString());
}

// Refused typing shows one box at a time: the keys and input-method text
// that come while it stands are refused by the chime alone, and their
// boxes are not kept to show later. A key typed after it has closed gets
// its box again.
TEST_F(ChannelWindowTextInputTest, RefusedTypingShowsOneBoxAtATime)
{
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "Dialog without a connection" : "Control");
        Engine(dialog, dialog ? ChannelStates::Dialling : ChannelStates::Idle);
        channelBox.shown.clear();
        chimes = 0;
        int opened = 0;
        channelBox.whileShown = [&](const auto&) {
            if (opened++ > 0)
                return;
            QTest::keyClicks(window->Memo(), QStringLiteral("bcdef"));
            Compose(window->Memo(), QString(), QStringLiteral("é"));
        };
        QTest::keyClick(window->Memo(), Qt::Key_A);
        ChimeSounds();
        EXPECT_EQ(channelBox.texts(), QStringList{dialog ? DialogRefusal : ControlRefusal});
        EXPECT_EQ(chimes, 7);
        Tick(5);
        EXPECT_EQ(channelBox.shown.size(), 1);

        channelBox.whileShown = nullptr;
        QTest::keyClick(window->Memo(), Qt::Key_G);
        ChimeSounds();
        EXPECT_EQ(channelBox.shown.size(), 2);
        Compose(window->Memo(), QString(), QStringLiteral("h"));
        ChimeSounds();
        EXPECT_EQ(channelBox.shown.size(), 3);
        EXPECT_EQ(Ring(), QString());
        EXPECT_EQ(window->Memo()->toPlainText(), QString());
    }
}

// Typing refused while another box of the window stands (news from the
// line) adds no box of its own either.
TEST_F(ChannelWindowTextInputTest, TypingRefusedUnderANewsBoxAddsNoBox)
{
    Engine(false, ChannelStates::Idle);
    channelBox.shown.clear();
    chimes = 0;
    int opened = 0;
    channelBox.whileShown = [&](const auto&) {
        if (opened++ == 0)
            QTest::keyClick(window->Memo(), Qt::Key_A);
    };
    window->Window().PostMessageCode(ChannelMessageCodes::Refused);
    Tick();
    ASSERT_EQ(channelBox.shown.size(), 1);
    EXPECT_EQ(channelBox.shown[0].text, QStringLiteral("Контроль - канал 3\rНеверная команда"));
    EXPECT_EQ(chimes, 1);
    Tick(5);
    EXPECT_EQ(channelBox.shown.size(), 1);
}

} // namespace
