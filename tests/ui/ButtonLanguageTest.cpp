// The buttons of the program's Russian windows carry Russian captions: no
// English word of a toolkit's stock buttons is left among them. The few
// Latin captions the program gives on purpose ("OK", the number pad's
// "&Clear" and "&BkSp") are its own.

#include "directories/TxDataM.h"
#include "directories/dialogs/TXCONTRY.h"
#include "directories/dialogs/Txabnent.h"
#include "tests/fakes/FakeMessageBox.h"
#include "tests/ui/QtPrinters.h"
#include "ui/channel/txInpNum.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvane;

namespace {

// The captions of Window's buttons that hold a Latin letter and are not
// among the program's own Latin captions.
QStringList EnglishCaptions(const QWidget& window)
{
    static const QStringList own = {"OK", "&Clear", "&BkSp"};
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList out;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->text().contains(latin) && !own.contains(button->text()))
            out << button->text();
    return out;
}

class ButtonLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("KorvaneDB")));
        module = std::make_unique<TTxDataModule>(QDir(dir.path()).filePath(QStringLiteral("KorvaneDB")), box);
    }
    DirectoryDialogEnvironment Environment()
    {
        DirectoryDialogEnvironment env;
        env.Box = &box;
        return env;
    }

    QTemporaryDir dir;
    korvane::test::FakeMessageBox box;
    std::unique_ptr<TTxDataModule> module;
};

TEST_F(ButtonLanguageTest, NoButtonOfARussianWindowIsCaptionedInEnglish)
{
    struct Case {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"Набор номера", [] { return std::make_unique<TPasswordDlg>(); }},
        {"Список абонентов",
         [this] { return std::make_unique<TAbonentAddressDlg>(*module, Environment()); }},
        {"Таблица кодов стран",
         [this] { return std::make_unique<TCountryDBListDlg>(*module, Environment()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> window = c.make();
        ASSERT_EQ(window->windowTitle(), QString::fromUtf8(c.window));
        EXPECT_FALSE(window->findChildren<QAbstractButton*>().isEmpty());
        EXPECT_EQ(EnglishCaptions(*window), QStringList());
    }
}

} // namespace
