// The key filter of answerbacks and header templates: what typing, the
// paste keys and the length limit leave in an edit.
#include "ui/settings/AnswerBackFilter.h"
#include "tests/ui/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Types Text one character at a time as the keyboard would, Cyrillic included
// (QTest::keyClicks knows only ASCII).
void Type(QLineEdit& edit, const QString& text)
{
    // The key code is the upper-cased character's code (matching Qt::Key_A and the like for Latin
    // letters), while the event text keeps the character as typed, which is what the filter
    // judges.
    for (QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &release);
    }
}

// One typing case: the input and the text expected to remain in the edit.
struct Typed {
    QString typed;
    QString kept;
    friend void PrintTo(const Typed& c, std::ostream* os)
    {
        *os << '"' << c.typed.toStdString() << "\" keeps \"" << c.kept.toStdString() << '"';
    }
};

class AnswerBackFilterTyping : public ::testing::TestWithParam<Typed> {};

// Each case starts with a fresh edit, so no text carries over between cases.
TEST_P(AnswerBackFilterTyping, TypingLeavesTheUpperCasedCharacterOrNothing)
{
    QLineEdit edit;
    InstallAnswerBackFilter(edit);
    Type(edit, GetParam().typed);
    EXPECT_EQ(edit.text(), GetParam().kept) << GetParam().typed.toStdString();
}

// Lower-case Cyrillic and Latin letters come out upper-cased; ё and Ё are refused although they
// are Cyrillic; each refused character leaves the text empty.
INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerBackFilterTyping,
    ::testing::Values(Typed{QStringLiteral("а"), QStringLiteral("А")}, Typed{QStringLiteral("q"), QStringLiteral("Q")},
                      Typed{QStringLiteral("я"), QStringLiteral("Я")}, Typed{QStringLiteral("ё"), QString()},
                      Typed{QStringLiteral("Ё"), QString()}, Typed{QStringLiteral("@"), QString()},
                      Typed{QStringLiteral("&"), QString()}, Typed{QStringLiteral("!"), QString()},
                      Typed{QStringLiteral("#"), QString()}, Typed{QStringLiteral("\""), QString()},
                      Typed{QStringLiteral("%;[]{}\\|~`>"), QString()},
                      // The telegraph text marks and the punctuation of the code.
                      Typed{QStringLiteral("<_^$*"), QStringLiteral("<_^$*")},
                      Typed{QStringLiteral(" '()+,-./:=?"), QStringLiteral(" '()+,-./:=?")},
                      Typed{QStringLiteral("12345 korv"), QStringLiteral("12345 KORV")}));

// Scans every code unit from 1 up to the start of the surrogate range. The count works out as 11
// punctuation marks, 10 digits, 4 more marks, 26 Latin and 2 marks (53), plus 32 Cyrillic capitals
// without Ё, giving 85. Lower case is absent, because the filter upper-cases before it checks.
TEST(AnswerBackFilter, LetsThroughExactlyTheEightyFiveCharactersOfTheCode)
{
    QString allowed;
    for (char16_t u = 1; u < 0xD800; ++u)
        if (AnswerBackCharAllowed(QChar(u)))
            allowed += QChar(u);
    EXPECT_EQ(allowed.size(), 85);
    EXPECT_EQ(allowed, QStringLiteral(" $'()*+,-./0123456789:<=?ABCDEFGHIJKLMNOPQRSTUVWXYZ^_"
                                      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"));
}

// Trace: "abc" gives "ABC"; Backspace gives "AB"; Home puts the cursor at 0; Delete removes A,
// leaving "B"; x is typed at 0 and gives "XB".
TEST(AnswerBackFilter, BackspaceAndTheEditingKeysKeepTheirMeaning)
{
    QLineEdit edit;
    InstallAnswerBackFilter(edit);
    Type(edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    Type(edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("XB"));
}

// With a limit of 20, the 21st character 'z' must be refused, not swapped in for an earlier one.
TEST(AnswerBackFilter, TheEditsLengthLimitRefusesTheNextCharacter)
{
    QLineEdit edit;
    edit.setMaxLength(20);
    InstallAnswerBackFilter(edit);
    Type(edit, QStringLiteral("12345678901234567890z"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345678901234567890"));
}

// Ctrl+V of "ab@ё#c d": @, ё and # are dropped and the rest is upper-cased, which gives "ABC D".
TEST(AnswerBackFilter, PastedTextIsFilteredLikeTypedText)
{
    QLineEdit edit;
    InstallAnswerBackFilter(edit);
    QApplication::clipboard()->setText(QStringLiteral("ab@ё#c d"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("ABC D"));
}

// What an input method commits (a dead key's character, a Compose
// sequence, a composing method's text) is typed text: it passes the filter
// as typed keys do, within the edit's length limit. The text still being
// composed is left to the method.
TEST(AnswerBackFilter, InputMethodTextIsFilteredLikeTypedText)
{
    // The cases: a diaeresis yields '"', which is refused; é is outside the set; the zero-width
    // space and '\n' are dropped; with a limit of 5, "12345678" keeps "12345".
    struct Case {
        const char* what;
        QString commit;
        QString kept;
    };
    const Case cases[] = {
        {"dead acute, then space", QStringLiteral("'"), QStringLiteral("'")},
        {"dead diaeresis, then space", QStringLiteral("\""), QString()},
        {"dead acute, then e", QStringLiteral("é"), QString()},
        {"lower case from a composing method", QStringLiteral("abя"), QStringLiteral("ABЯ")},
        {"a zero-width space and a line end", QStringLiteral("a\u200B\nb"), QStringLiteral("AB")},
        {"beyond the length limit", QStringLiteral("12345678"), QStringLiteral("12345")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit edit;
        edit.setMaxLength(5);
        InstallAnswerBackFilter(edit);
        // A preedit is sent first, so each commit ends a composition already under way, as a real
        // input method's commit would.
        QInputMethodEvent composing(QStringLiteral("'"), {});
        QApplication::sendEvent(&edit, &composing);
        QInputMethodEvent commit;
        commit.setCommitString(c.commit);
        QApplication::sendEvent(&edit, &commit);
        EXPECT_EQ(edit.text(), c.kept);
    }
}

// setText does not go through key, paste or input-method events, so lower case and '@' stay
// unfiltered.
TEST(AnswerBackFilter, ATextSetByTheProgramIsKeptAsItIs)
{
    QLineEdit edit;
    InstallAnswerBackFilter(edit);
    edit.setText(QStringLiteral("old @ text"));
    EXPECT_EQ(edit.text(), QStringLiteral("old @ text"));
}

} // namespace
