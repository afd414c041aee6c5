/*
 * Tests the channel window that ChannelWindowFixture builds on channel 3 with no driver. The tests
 * play the driver's part by calling ChannelWindow setters (dialog mode, state, counters, progress,
 * message codes). They then advance the window's stopped message timer with Tick(), which is when
 * the window takes in that news and opens its boxes. Typed keys go through the text widget into
 * the key ring, which Ring() drains. box records confirmations, channelBox records channel
 * messages, and the environment counts chimes, sound-offs and number pads. The tests cover
 * captions, status panels and LEDs, key routing, paste, message codes and alarms, commands, and
 * menus.
 */
#include "tests/ui/ChannelWindowFixture.h"
#include "tests/ui/QtPrinters.h"

#include "engine/ChannelKeyRing.h"
#include "widgets/LayoutScale.h"
#include "ui/channel/ODLED.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace korvane;
using korvane::test::ChannelWindowFixture;

namespace {

using ChannelWindowViewTest = ChannelWindowFixture;

// ---- Captions, panels, LEDs ----

TEST_F(ChannelWindowViewTest, CaptionFollowsTheModeAndTheChannel)
{
    // The caption is the mode plus the channel number; it changes as soon as SetDialogMode is
    // called, without a tick.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3"));
    window->Window().SetDialogMode(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Диалог - канал 3"));
    window->Window().SetDialogMode(false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3"));
}

TEST_F(ChannelWindowViewTest, DriverNewsFillTheirPanels)
{
    ChannelWindow& w = window->Window();
    // The fourth SetCallInfo text ends up in the last panel of the second bar.
    w.SetCallInfo(QStringLiteral("TEL00012.TLG"), QStringLiteral("12345"), QStringLiteral("МОСКВА"),
                  QStringLiteral("12345 ABC"));
    w.SetAnswerBackAndProtocol(QStringLiteral("*АБВ$ XYZ<<_"), QStringLiteral("Абонент"));
    w.SetTxCount(17);
    w.SetRxCount(4);
    w.SetTelegramFile(QStringLiteral("DLG00003.PTC"));
    w.SetElementName(QStringLiteral("Пауза"));
    w.SetConnectionTime(QTime(0, 1, 5));

    StatusPanels* bar1 = window->StatusBar1();
    StatusPanels* bar2 = window->StatusBar2();
    EXPECT_EQ(bar1->PanelText(0), QStringLiteral("TEL00012.TLG"));
    // The number panel gets a '#' prefix; the empty call info below shows that no prefix is left
    // when there is no number.
    EXPECT_EQ(bar1->PanelText(1), QStringLiteral("#12345"));
    EXPECT_EQ(bar1->PanelText(2), QStringLiteral("МОСКВА"));
    EXPECT_EQ(bar1->PanelText(3), QStringLiteral("Пауза"));
    // Only "1:05" is required somewhere in the connection time panel, which leaves its wider
    // format free.
    EXPECT_TRUE(bar1->PanelText(6).contains(QStringLiteral("1:05"))) << bar1->PanelText(6).toStdString();
    // The answer-back is shown filtered: "*АБВ$ XYZ<<_" comes out as "АБВ XYZ", without the *, $,
    // < and _ characters.
    EXPECT_EQ(bar2->PanelText(0), QStringLiteral("АБВ XYZ"));
    EXPECT_EQ(bar2->PanelText(1), QStringLiteral("Абонент"));
    EXPECT_EQ(bar2->PanelText(2), QStringLiteral("17"));
    EXPECT_EQ(bar2->PanelText(3), QStringLiteral("4"));
    EXPECT_EQ(bar2->PanelText(4), QStringLiteral("DLG00003.PTC"));
    EXPECT_EQ(bar2->PanelText(5), QStringLiteral("12345 ABC"));

    w.SetCallInfo(QString(), QString(), QString(), QString());
    EXPECT_EQ(bar1->PanelText(1), QString());
}

TEST_F(ChannelWindowViewTest, PanelsLedsAndProgressBarSitWhereTheBarsSay)
{
    // The laid-out widths, in the bars' font (the step panel widened to 200
    // for the longest step names).
    StatusPanels* bar1 = window->StatusBar1();
    // LayoutScale converts layout units to pixels in the bar's font; every width and position
    // below goes through it.
    const LayoutScale scale(bar1->font());
    const QList<int> widths1 = {80, 70, 150, 200, 15, 15, 60, 100};
    const QList<int> widths2 = {130, 170, 40, 40, 80, 50};
    ASSERT_EQ(bar1->PanelCount(), 8);
    ASSERT_EQ(window->StatusBar2()->PanelCount(), 6);
    // left[i] accumulates the scaled widths of the panels before i; for example left[2] = X(80) +
    // X(70).
    int left[8] = {};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bar1->PanelWidth(i), scale.X(widths1[i]));
        if (i > 0)
            left[i] = left[i - 1] + scale.X(widths1[i - 1]);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window->StatusBar2()->PanelWidth(i), scale.X(widths2[i]));

    TODLedLittle* tx = window->TxLed();
    TODLedLittle* rx = window->RxLed();
    EXPECT_EQ(tx->parentWidget(), bar1);
    // The LEDs sit in panels 4 and 5, 5 units in from the panel's left edge and 7 units down.
    EXPECT_EQ(tx->pos(), QPoint(left[4] + scale.X(5), scale.Y(7)));
    EXPECT_EQ(rx->pos(), QPoint(left[5] + scale.X(5), scale.Y(7)));
    for (TODLedLittle* led : {tx, rx}) {
        EXPECT_EQ(led->LedColorOff(), lcDarkRed);
        EXPECT_EQ(led->LedColorOn(), lcRed);
        EXPECT_FALSE(led->Light());
    }
    // SetLedLight lights the Tx LED at once; auto-blink on the Rx LED starts without lighting it,
    // so its Light() stays false.
    window->Window().SetLedLight(ChannelLed::Tx, true);
    window->Window().SetLedAutoBlink(ChannelLed::Rx, true);
    EXPECT_TRUE(tx->Light());
    EXPECT_EQ(tx->ShownColor(), lcRed);
    EXPECT_FALSE(rx->Light());
    EXPECT_TRUE(rx->AutoBlink());

    window->resize(700, 300);
    window->show();
    QProgressBar* bar = window->ProgressBar1();
    EXPECT_EQ(bar->parentWidget(), bar1);
    EXPECT_EQ(bar->x(), left[7]);
    // The bar fills panel 7 less one pixel on each side: width X(100) - 2, y 1, and two pixels
    // less than the bar's height.
    EXPECT_EQ(bar->width(), scale.X(100) - 2);
    EXPECT_EQ(bar->y(), 1);
    EXPECT_EQ(bar->height(), bar1->height() - 2);
    // The bar stays hidden until the driver activates progress.
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ChannelWindowViewTest, EngineProgressShowsMovesAndHidesTheBar)
{
    window->show();
    ChannelWindow& w = window->Window();
    // Progress settings reach the bar only on the following Tick.
    w.SetProgressMax(120);
    w.SetProgressActive(true);
    Tick();
    EXPECT_TRUE(window->ProgressBar1()->isVisible());
    EXPECT_EQ(window->ProgressBar1()->maximum(), 120);
    w.AdvanceProgressPosition();
    w.AdvanceProgressPosition();
    Tick();
    // Two AdvanceProgressPosition calls between ticks show as value 2 at the next tick, so no step
    // is lost.
    EXPECT_EQ(window->ProgressBar1()->value(), 2);
    w.SetProgressActive(false);
    Tick();
    EXPECT_FALSE(window->ProgressBar1()->isVisible());
}

struct HintCase {
    int bar;
    int panel;  // the mouse at the panel's left ...
    int offset; // ... and this far into it (-1: its last pixel)
    const char16_t* hint;
};

TEST_F(ChannelWindowViewTest, StatusBarHintsNameThePanelUnderTheMouse)
{
    // For each case, x = the panel's left edge + offset, and offset -1 picks the panel's last
    // pixel, so both edges of panel 0 are checked. Cases run in order, so a case that keeps a hint
    // keeps the one before it.
    const HintCase cases[] = {
        {1, 0, 0, u"Файл телеграммы"},
        {1, 0, -1, u"Файл телеграммы"},
        {1, 1, 0, u"Номер вызываемого абонента"},
        {1, 3, 20, u"Текущий элеменит протокола"},
        {1, 4, 5, u"Светодиод передачи"},
        {1, 5, 5, u"Светодиод приема"},
        {1, 6, 10, u"Продолжительность соединения"},
        {1, 7, 2000, u"Продолжительность соединения"}, // the last panel keeps the hint it had
        {2, 0, 10, u"Автоответ канала"},
        {2, 1, 20, u"Текущий телеграфный протокол"},
        {2, 2, 10, u"Счетчик символов передачи"},
        {2, 3, 10, u"Счетчик символов приема"},
        {2, 4, 10, u"Файл протокола телеграммы"},
        {2, 5, 10, u"Файл протокола телеграммы"}, // panel 5 has none
    };
    for (const HintCase& c : cases) {
        StatusPanels* bar = c.bar == 1 ? window->StatusBar1() : window->StatusBar2();
        const int x = bar->PanelRect(c.panel).left() + (c.offset < 0 ? bar->PanelWidth(c.panel) - 1 : c.offset);
        // MouseMovedTo takes an x directly, so no real mouse is needed. A position past the last
        // panel, or over a panel without a hint, leaves the previous hint in place.
        bar->MouseMovedTo(x);
        EXPECT_EQ(bar->Hint(), QString::fromUtf16(c.hint)) << c.bar << " x=" << x;
    }
}

// ---- Key routing ----

TEST_F(ChannelWindowViewTest, ControlModeRefusesTypingWithTheChimeAndItsBox)
{
    // In Control mode a typed key is refused: the chime plays at once, and the refusal box opens
    // only after ChimeSounds runs RefusalBoxTicks ticks.
    QTest::keyClick(window->Memo(), Qt::Key_A);
    EXPECT_EQ(chimes, 1);
    ChimeSounds();
    ASSERT_EQ(channelBox.shown.size(), 1);
    EXPECT_EQ(channelBox.shown[0].text,
              QStringLiteral("Контроль - канал 3\rВ режиме \"Контроль\" передача невозможна!\r"
                             "Необходимо перейти в режим \"Диалог\", выбрав команду \"Вызов\" (F9)"));
    EXPECT_EQ(channelBox.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(channelBox.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(window->Memo()->toPlainText(), QString());
    EXPECT_EQ(Ring(), QString());
    // At least one sound-off is required, not an exact count.
    EXPECT_GE(soundOffs, 1);
}

TEST_F(ChannelWindowViewTest, DialogModeWithoutConnectionRefusesTyping)
{
    // Dialling in Dialog mode means no connection yet, and this refusal box differs from the
    // Control mode one.
    Engine(true, ChannelStates::Dialling);
    channelBox.shown.clear();
    QTest::keyClick(window->Memo(), Qt::Key_1);
    EXPECT_EQ(chimes, 1);
    ChimeSounds();
    EXPECT_EQ(channelBox.texts(),
              QStringList{QStringLiteral("Диалог - канал 3\rСоединение не установлено. Передача невозможна!")});
    EXPECT_EQ(Ring(), QString());
}

TEST_F(ChannelWindowViewTest, ConnectedDialogSendsTypedKeysAndKeepsTheEditingKeysLocal)
{
    Engine(true, ChannelStates::Connected);
    // Reaching Connected in Dialog mode shows its own box on the tick.
    EXPECT_EQ(channelBox.texts(), QStringList{QStringLiteral("Диалог - канал 3\rСоединение установлено")});
    TTxMemo* memo = window->Memo();

    QTest::keyClicks(memo, QStringLiteral("ab"));
    QTest::keyClick(memo, Qt::Key_Return);
    // Typed keys are not echoed locally: the memo stays empty, and "ab" plus Return reach the ring
    // as "ab\r\n".
    EXPECT_EQ(memo->toPlainText(), QString()); // the engine shows what it sends
    EXPECT_EQ(Ring(), QStringLiteral("ab\r\n"));

    // SendMemoChar is the engine showing characters. Backspace then edits the shown text locally
    // ("A5" becomes "A"), and F2 sends nothing.
    for (QChar c : QStringLiteral("A5"))
        window->Window().SendMemoChar(c);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("A"));
    QTest::keyClick(memo, Qt::Key_F2);
    EXPECT_EQ(Ring(), QString());
    EXPECT_EQ(chimes, 0);
}

// What the window shows as typed is what went to the line. A character
// typed with Shift (capitals; on the Russian layout the comma is Shift+'.',
// and '?', ':', '(', ')' and '+' are shifted too) or on the numeric keypad
// goes to the line like any other and shows when the engine sends it; a
// Ctrl or Alt chord is neither sent nor shown.
TEST_F(ChannelWindowViewTest, ShiftedAndKeypadCharactersGoToTheLineAndChordsNowhere)
{
    struct Case {
        const char* keys;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString typed; // the character the keyboard gives
        QString line;  // what goes to the line
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // Each case sends a press and a release with the key code, modifiers and text a keyboard would
    // give. Both Enter keys reach the line as "\r\n", and Ctrl and Alt chords send nothing and
    // raise no box.
    const Case cases[] = {
        {"Shift+'.', Russian layout", Qt::Key_Comma, shift, ",", ","},
        {"Shift+7, Russian layout", Qt::Key_Question, shift, "?", "?"},
        {"Shift+6, Russian layout", Qt::Key_Colon, shift, ":", ":"},
        {"Shift+9", Qt::Key_ParenLeft, shift, "(", "("},
        {"Shift+0", Qt::Key_ParenRight, shift, ")", ")"},
        {"Shift+'='", Qt::Key_Plus, shift, "+", "+"},
        {"Shift+A", Qt::Key_A, shift, "A", "A"},
        {"Shift+Ф, Russian layout", 0x0424, shift, "Ф", "Ф"},
        {"Shift+Enter", Qt::Key_Return, shift, "\r", "\r\n"},
        {"keypad 5", Qt::Key_5, keypad, "5", "5"},
        {"keypad +", Qt::Key_Plus, keypad, "+", "+"},
        {"keypad -", Qt::Key_Minus, keypad, "-", "-"},
        {"keypad /", Qt::Key_Slash, keypad, "/", "/"},
        {"keypad decimal sign, Russian layout", Qt::Key_Comma, keypad, ",", ","},
        {"keypad Enter", Qt::Key_Enter, keypad, "\r", "\r\n"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", ""},
        {"Alt+X", Qt::Key_X, Qt::AltModifier, "x", ""},
        {"Alt+Shift+X", Qt::Key_X, Qt::AltModifier | shift, "X", ""},
    };
    Engine(true, ChannelStates::Connected);
    channelBox.shown.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The text is cleared before each case, so the check below sees only what this case
        // showed.
        window->Window().ClearText();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(window->Memo(), &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.typed);
        QApplication::sendEvent(window->Memo(), &release);
        EXPECT_EQ(window->Memo()->toPlainText(), QString()); // shown only as the engine sends it
        EXPECT_EQ(Ring(), c.line);
    }
    EXPECT_EQ(chimes, 0);
    EXPECT_TRUE(channelBox.shown.isEmpty()) << channelBox.texts().join(u'|').toStdString();

    // The chords still do their work on the text: select all, copy.
    for (QChar c : QStringLiteral("DE? (FG)"))
        window->Window().SendMemoChar(c);
    // The clipboard is cleared first, so the copied text can only have come from Ctrl+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(window->Memo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window->Memo(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A and Ctrl+C still act on the shown text while nothing goes to the ring.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("DE? (FG)"));
    EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("DE? (FG)"));
    EXPECT_EQ(Ring(), QString());
}

TEST_F(ChannelWindowViewTest, EngineCharactersLandAtTheEndWhereverTheCaretIs)
{
    ChannelWindow& w = window->Window();
    // A "\r" from the engine becomes a line break in the memo.
    for (QChar c : QStringLiteral("ABC\rDE"))
        w.SendMemoChar(c);
    QTextCursor start = window->Memo()->textCursor();
    // The caret is moved to the start, yet SendMemoChar still appends at the end.
    start.setPosition(0);
    window->Memo()->setTextCursor(start);
    w.SendMemoChar(u'F');
    EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("ABC\nDEF"));
    // Column counts the characters on the current line: "DEF" gives 3.
    EXPECT_EQ(window->State().Column(), 3);
    // AddText writes its text on a line of its own and ends it with a line break.
    w.AddText(QStringLiteral("Версия программы 1.2"));
    EXPECT_EQ(window->Memo()->toPlainText(), QStringLiteral("ABC\nDEF\nВерсия программы 1.2\n"));
    w.ClearText();
    EXPECT_EQ(window->Memo()->toPlainText(), QString());
}

// A line busy for days: the text keeps its last lines and no undo history,
// and what the engine shows still lands at the end.
TEST_F(ChannelWindowViewTest, TheTextKeepsItsLastLinesAndNoUndoHistory)
{
    ChannelWindow& w = window->Window();
    // 50 lines past the limit, so trimming must have happened.
    const int lines = TTxMemo::LineLimit + 50;
    for (int i = 1; i <= lines; ++i) {
        for (QChar c : QStringLiteral("LINE %1").arg(i))
            w.SendMemoChar(c);
        w.SendMemoChar(u'\r');
    }
    w.SendMemoChar(u'Z');
    QTextDocument* doc = window->Memo()->document();
    // Worked count: the last block is "Z", and the LineLimit - 1 blocks before it are the last
    // numbered lines, so the first block kept is line lines - LineLimit + 2.
    EXPECT_EQ(doc->blockCount(), TTxMemo::LineLimit);
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("Z"));
    EXPECT_EQ(doc->lastBlock().previous().text(), QStringLiteral("LINE %1").arg(lines));
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("LINE %1").arg(lines - TTxMemo::LineLimit + 2));
    // Engine output leaves no undo history.
    EXPECT_FALSE(doc->isUndoAvailable());
    // Column restarts after each line break, so "Z" alone gives 1.
    EXPECT_EQ(window->State().Column(), 1);
}

TEST_F(ChannelWindowViewTest, AKeyAtTheLineEndStartsANewLineFirst)
{
    // 69 characters fill the shown line; the Return that follows reaches the ring as two line
    // breaks, one starting a new line and one for the key itself.
    for (int i = 0; i < 69; ++i)
        window->Window().SendMemoChar(u'X');
    Engine(true, ChannelStates::Connected);
    QTest::keyClick(window->Memo(), Qt::Key_Return);
    EXPECT_EQ(Ring(), QStringLiteral("\r\n\r\n"));
}

TEST_F(ChannelWindowViewTest, AKeyRefusedByAFullRingIsHeard)
{
    Engine(true, ChannelStates::Connected);
    channelBox.shown.clear();
    // The ring takes Size - 1 keys, so after these the very next key is refused.
    const QString waiting(ChannelKeyRing::Size - 1, u'a');
    QTest::keyClicks(window->Memo(), waiting);
    EXPECT_EQ(chimes, 0);
    QTest::keyClick(window->Memo(), Qt::Key_B);
    // A key refused by a full ring only chimes; no box opens, unlike a refusal for mode or
    // connection.
    EXPECT_EQ(chimes, 1);
    EXPECT_TRUE(channelBox.shown.isEmpty());
    EXPECT_EQ(Ring(), waiting);
    // Once Ring() has drained the ring, the next key is taken again without a chime.
    QTest::keyClick(window->Memo(), Qt::Key_B);
    EXPECT_EQ(chimes, 1);
    EXPECT_EQ(Ring(), QStringLiteral("b"));
}

TEST_F(ChannelWindowViewTest, BellActionTypesTheBellMark)
{
    Engine(true, ChannelStates::Connected);
    window->BellKey();
    // In a connected dialog the bell action puts a backslash in the ring; in Control mode it is
    // refused like typing, box included.
    EXPECT_EQ(Ring(), QStringLiteral("\\"));
    Engine(false, ChannelStates::Idle);
    channelBox.shown.clear();
    window->BellKey();
    EXPECT_EQ(Ring(), QString());
    ChimeSounds();
    EXPECT_EQ(channelBox.shown.size(), 1);
}

// ---- Paste ----

TEST_F(ChannelWindowViewTest, PasteConfirmsTheTextAsTheLineWillCarryIt)
{
    window->show();
    Engine(true, ChannelStates::Connected);
    // The clipboard text is uppercased, Cyrillic included, and its line break is kept as "\r\n":
    // 10 characters, hence the progress maximum of 10.
    QApplication::clipboard()->setText(QStringLiteral("abc 12\r\nпр"));
    window->PasteFromClipboard();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text,
              QStringLiteral("Вы уверены, что хотите передать следующий текст:\rABC 12\r\nПР"));
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
    // PasteText holds the text still to be sent, and CanPaste stays off while it lasts.
    EXPECT_EQ(window->State().PasteText(), QStringLiteral("ABC 12\r\nПР"));
    EXPECT_FALSE(window->CanPaste());
    EXPECT_TRUE(window->ProgressBar1()->isVisible());
    EXPECT_EQ(window->ProgressBar1()->maximum(), 10);

    // One character goes out per tick: three ticks put "ABC" in the ring and move the bar to 3.
    Tick(3);
    EXPECT_EQ(Ring(), QStringLiteral("ABC"));
    EXPECT_EQ(window->ProgressBar1()->value(), 3);
    // The connection ends: the tick that notices it still feeds one
    // character, the next drops the rest and hides the bar.
    window->Window().SetChannelState(ChannelStates::Clearing);
    Tick();
    EXPECT_EQ(Ring(), QStringLiteral(" "));
    Tick();
    EXPECT_EQ(window->State().PasteText(), QString());
    EXPECT_FALSE(window->ProgressBar1()->isVisible());
    EXPECT_EQ(Ring(), QString());
}

// Ctrl+V in the text goes through the paste command and nowhere else:
// refused in Control mode as typing is, and never put on the screen
// without going to the line.
TEST_F(ChannelWindowViewTest, PasteKeysGoThroughThePasteCommandOnly)
{
    window->show();
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog);
        Engine(dialog, ChannelStates::Connected);
        box.shown.clear();
        const QString before = window->Memo()->toPlainText();
        // Both Ctrl+V and Shift+Insert are tried. In Dialog mode they cause one confirmation in
        // all, because a second paste is ignored while one is pending. In Control mode they cause
        // none.
        QTest::keyClick(window->Memo(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window->Memo(), Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(window->Memo()->toPlainText(), before);
        EXPECT_EQ(window->State().PasteText(), dialog ? QStringLiteral("ABC") : QString());
        EXPECT_EQ(box.shown.size(), dialog ? 1 : 0);
    }
    // Drops are off, so dragged text cannot reach the memo without the paste command.
    EXPECT_FALSE(window->Memo()->acceptDrops());
}

TEST_F(ChannelWindowViewTest, PasteShowsShiftMarksWhenTheModeSaysSo)
{
    // With ShowShiftMarks, the confirmation text marks the shifts: "ab12" shows as "$AB^12".
    GlobalModes.ModeDriver = DriverMode::ShowShiftMarks;
    Engine(true, ChannelStates::Connected);
    QApplication::clipboard()->setText(QStringLiteral("ab12"));
    // The queued No answer makes the paste drop its text.
    box.answers.push_back(MessageResult::No);
    window->PasteFromClipboard();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text,
              QStringLiteral("Вы уверены, что хотите передать следующий текст:\r$AB^12"));
    EXPECT_EQ(window->State().PasteText(), QString()); // answered No
}

TEST_F(ChannelWindowViewTest, LongClipboardTextIsCutAndEmptyOneIgnored)
{
    Engine(true, ChannelStates::Connected);
    QApplication::clipboard()->setText(QString(1500, u'a'));
    window->PasteFromClipboard();
    ASSERT_EQ(box.shown.size(), 1);
    // 1500 clipboard characters are cut to the first 1000.
    EXPECT_EQ(box.shown[0].text,
              QStringLiteral("Вы уверены, что хотите передать следующий текст:\r") + QString(1000, u'A'));
    // A second paste while the first is typed does nothing.
    window->PasteFromClipboard();
    EXPECT_EQ(box.shown.size(), 1);

    QApplication::clipboard()->clear();
    // A second window with no paste pending shows that an empty clipboard opens no box.
    TTxChannelWindow other(Environment());
    other.PasteFromClipboard();
    EXPECT_EQ(box.shown.size(), 1);
}

// ---- Codes, states and the alarm ----

TEST_F(ChannelWindowViewTest, MessageCodesShowTheirBoxesAndCodeOneOpensThePad)
{
    // Message codes are posted and shown on the next Tick.
    Engine(true, ChannelStates::Idle);
    window->Window().PostMessageCode(ChannelMessageCodes::DialogFromIdle);
    Tick();
    EXPECT_EQ(channelBox.texts(),
              QStringList{QStringLiteral("Диалог - канал 3\rЗавершилась автоматическая работа")});
    // DialogFromIdle also calls the environment's DialNumber once.
    EXPECT_EQ(pads, 1);
    window->Window().PostMessageCode(ChannelMessageCodes::Refused);
    Tick();
    ASSERT_EQ(channelBox.shown.size(), 2);
    EXPECT_EQ(channelBox.shown[1].text, QStringLiteral("Диалог - канал 3\rНеверная команда"));
    // The Refused code shows as an error box.
    EXPECT_EQ(channelBox.shown[1].icon, MessageIcon::Error);
}

TEST_F(ChannelWindowViewTest, AlarmShowsItsBoxAndBlinksTheCaption)
{
    // An alarm state shows its box on the tick and starts the caption blinking.
    Engine(false, ChannelStates::AlarmLineCurrent);
    EXPECT_EQ(channelBox.texts(),
              QStringList{QStringLiteral("Контроль - канал 3\rАВАРИЯ 3-й канал\r"
                                         "Линейный ток за допустимыми пределами")});
    EXPECT_TRUE(window->AlarmActive());
    // Counting the tick inside Engine, the caption gets its alarm suffix on the tenth tick and
    // toggles every ten ticks after that.
    Tick(9);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3 АВАРИЯ!"));
    Tick(10);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3"));
    Tick(10);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3 АВАРИЯ!"));
    // Leaving the alarm state stops the blinking and restores the plain caption.
    window->Window().SetChannelState(ChannelStates::Idle);
    Tick(10);
    EXPECT_FALSE(window->AlarmActive());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Контроль - канал 3"));
}

TEST_F(ChannelWindowViewTest, FlagsOfTheLineActionsFollowTheState)
{
    int changes = 0;
    // Counts LineActionsChanged emissions; at least one must come while the flags change.
    QObject::connect(window.get(), &TTxChannelWindow::LineActionsChanged, [&] { ++changes; });
    Engine(true, ChannelStates::Connected);
    // A connected dialog enables ask, answer-back, disconnect, control mode and paste, but not
    // call; Idle in Control mode reverses call, disconnect and paste.
    EXPECT_TRUE(window->AskEnabled());
    EXPECT_TRUE(window->AnswerBackEnabled());
    EXPECT_TRUE(window->DisconnectEnabled());
    EXPECT_TRUE(window->ControlEnabled());
    EXPECT_FALSE(window->CallEnabled());
    EXPECT_TRUE(window->CanPaste());
    EXPECT_GT(changes, 0);
    Engine(false, ChannelStates::Idle);
    EXPECT_TRUE(window->CallEnabled());
    EXPECT_FALSE(window->DisconnectEnabled());
    EXPECT_FALSE(window->CanPaste());
}

TEST_F(ChannelWindowViewTest, BoxesAskedForFromAnEngineCallWaitForTheTimer)
{
    // Shown state 8 in Control mode, then the driver switches to Dialog:
    // the box of state 8 comes from inside the driver's call, where its lock
    // may be held, so it opens on the next tick instead.
    Engine(false, ChannelStates::Connected);
    ASSERT_TRUE(channelBox.shown.isEmpty());
    // This SetDialogMode stands for a call from inside the driver. The flags update at once, but
    // the box waits for the tick.
    window->Window().SetDialogMode(true);
    EXPECT_TRUE(channelBox.shown.isEmpty());
    EXPECT_TRUE(window->AskEnabled());
    Tick();
    EXPECT_EQ(channelBox.texts(), QStringList{QStringLiteral("Диалог - канал 3\rСоединение установлено")});
}

TEST_F(ChannelWindowViewTest, NoChannelBoxWhileTheProgramCloses)
{
    // closing is the atomic flag the window shares through the environment. While it is true, no
    // channel box opens for codes, alarms, adapter timeouts or refused keys.
    closing = true;
    Engine(true, ChannelStates::Connected);
    window->Window().PostMessageCode(ChannelMessageCodes::Cleared);
    Tick();
    Engine(true, ChannelStates::AlarmNoClearConfirm);
    window->Window().SetAdapterTimeout();
    Tick();
    QTest::keyClick(window->Memo(), Qt::Key_A);
    EXPECT_TRUE(channelBox.shown.isEmpty());
    // MessageCode still returns Cleared even though its box was not shown.
    EXPECT_EQ(window->MessageCode(), ChannelMessageCodes::Cleared); // kept for the shut-down
}

// ---- Commands ----

TEST_F(ChannelWindowViewTest, CallInControlModeAsksBeforeInterruptingWork)
{
    Engine(false, ChannelStates::Calling);
    // The queued No makes the first call leave ChannelCommand at 0; the second call, with no
    // answer queued, writes Call.
    channelBox.answers.push_back(MessageResult::No);
    window->CallCommand();
    EXPECT_EQ(channelBox.texts(),
              QStringList{QStringLiteral("Контроль - канал 3\rИдет автоматическая работа. Прервать работу?")});
    EXPECT_EQ(channelBox.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(window->ChannelCommand(), 0);
    window->CallCommand();
    EXPECT_EQ(window->ChannelCommand(), ChannelCommands::Call);

    // The command byte is reset to 0; in Idle the call goes through without asking.
    window->SetChannelCommand(0);
    Engine(false, ChannelStates::Idle);
    channelBox.shown.clear();
    window->CallCommand();
    EXPECT_TRUE(channelBox.shown.isEmpty());
    EXPECT_EQ(window->ChannelCommand(), ChannelCommands::Call);
}

TEST_F(ChannelWindowViewTest, DialogCommandsWriteTheCommandByte)
{
    // Outside Dialog mode AskAnswerBack writes nothing, while Restart is written even in Control
    // mode.
    window->AskAnswerBackCommand();
    EXPECT_EQ(window->ChannelCommand(), 0);
    window->RestartCommand();
    EXPECT_EQ(window->ChannelCommand(), ChannelCommands::Restart);
    Engine(true, ChannelStates::Connected);
    // Each member pointer is called on the window and must leave its own command byte.
    const std::pair<void (TTxChannelWindow::*)(), std::uint8_t> commands[] = {
        {&TTxChannelWindow::AskAnswerBackCommand, ChannelCommands::AskAnswerBack},
        {&TTxChannelWindow::AnswerBackCommand, ChannelCommands::AnswerBack},
        {&TTxChannelWindow::DisconnectCommand, ChannelCommands::Disconnect},
        {&TTxChannelWindow::ControlModeCommand, ChannelCommands::ControlMode},
    };
    for (const auto& [command, value] : commands) {
        (window.get()->*command)();
        EXPECT_EQ(window->ChannelCommand(), value);
    }
    // In Dialog mode, Call opens the number pad through DialNumber.
    window->CallCommand();
    EXPECT_EQ(pads, 1);
}

// ---- Menus ----

TEST_F(ChannelWindowViewTest, MenusCarryTheMainWindowsActionsAndThePopupTogglesTheBars)
{
    QAction call(QStringLiteral("Вызов"));
    QAction discon(QStringLiteral("Отбой"));
    QAction create(QStringLiteral("Создание телеграммы"));
    // The main window's actions are passed by pointer in the environment; the menus must hold
    // these same QAction objects.
    ChannelWindowEnvironment env = Environment();
    env.Actions.CallAction1 = &call;
    env.Actions.DisconAction1 = &discon;
    env.Actions.CreateTlgAction = &create;
    TTxChannelWindow w(env);

    EXPECT_EQ(w.TeletypeMenu()->title(), QStringLiteral("&Телетайп"));
    EXPECT_EQ(w.TeletypeMenu()->actions(), (QList<QAction*>{&call, &discon}));
    EXPECT_EQ(w.TelegramMenu()->title(), QStringLiteral("Телеграмма"));
    EXPECT_EQ(w.TelegramMenu()->actions(), QList<QAction*>{&create});

    QStringList popup;
    for (QAction* a : w.PopupMenu()->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"-", QStringLiteral("Скрыть строку состояния"), "-",
                                  QStringLiteral("&Телетайп"), "-", QStringLiteral("Телеграмма")}));
    // The popup's Teletype entry is a submenu holding the same two actions.
    EXPECT_EQ(w.PopupMenu()->actions()[3]->menu()->actions(), (QList<QAction*>{&call, &discon}));

    // Triggering hides both status bars and relabels the action; triggering again shows them.
    w.PopupStatusAction()->trigger();
    EXPECT_TRUE(w.StatusBar1()->isHidden());
    EXPECT_TRUE(w.StatusBar2()->isHidden());
    EXPECT_EQ(w.PopupStatusAction()->text(), QStringLiteral("Показать панель состояния"));
    w.PopupStatusAction()->trigger();
    EXPECT_FALSE(w.StatusBar1()->isHidden());
    EXPECT_EQ(w.PopupStatusAction()->text(), QStringLiteral("Скрыть панель состояния"));
}

} // namespace
