// The program speaks Russian on a machine set to English (LANG=C or
// en_US): the folder browser's dates and the toolkit's own texts.
#include "tests/ui/FileViewFixture.h"
#include "ui/program/ProgramLanguage.h"
#include "ui/program/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>

using namespace korvane;

namespace {

struct ProgramLanguageTest : test::FileViewFixture {
    // Default-constructed, so it holds the default locale in force when the fixture is built;
    // TearDown puts it back.
    QLocale saved;
    ToolkitTranslator translator;

    void SetUp() override
    {
        // Without qtbase_ru.qm in the toolkit's translations folder the toolkit's texts cannot
        // turn Russian, so every test here is skipped rather than failed.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
            GTEST_SKIP() << "the toolkit's Russian texts (qtbase_ru.qm of qt6-translations-l10n) are not installed; "
                            "scripts/install-deps.sh installs them";
        // An English default locale makes the Russian below come from UseRussianLanguage alone,
        // not from how the machine is set.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(UseRussianLanguage(translator));
    }
    void TearDown() override
    {
        // Taken out before the fixture's translator is destroyed, so later tests see the toolkit's
        // untranslated texts.
        QCoreApplication::removeTranslator(&translator);
        QLocale::setDefault(saved);
    }
};

TEST_F(ProgramLanguageTest, TheFolderBrowsersDatesReadRussian)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(5, 5, 44));
    Put(out, "TEL00005.TLG", QStringLiteral("|      #8-2345\r\nПРИВЕТ МИР\r\n"), at);
    form->SelectFolder(out);
    Click("TEL00005.TLG");
    // Column 3 holds the date as day.month.year hour:minute:second: 13 December 2026, 05:05:44
    // reads 13.12.2026 05:05:44.
    EXPECT_EQ(Text(Item("TEL00005.TLG"), 3).toStdString(), "13.12.2026 05:05:44");
    EXPECT_EQ(Panel(1).toStdString(), "0.027 Kб, 13.12.2026 05:05:44");
}

TEST_F(ProgramLanguageTest, TheToolkitsOwnTextsReadRussian)
{
    // Built after SetUp installed the translator, so its Cancel caption comes from the toolkit's
    // Russian texts.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "Отмена");
    // The kind the file dialogs show for a folder.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(out)).toStdString(), "Папка");
}

} // namespace
