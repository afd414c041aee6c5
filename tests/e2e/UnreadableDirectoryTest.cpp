// A subscriber table that opens but whose records cannot be read: the
// operator's box says why, with the file named, and a channel that looks a
// subscriber up while that box waits for the operator learns the same, not
// that the directory is still to be opened.

#include "tests/e2e/ProgramRig.h"

#include "directories/DirectoryTables.h"
#include "directories/SqliteTableFile.h"
#include "engine/SubscriberLookup.h"
#include "engine/TxDriver.h"
#include "engine/TxScanner.h"
#include "tests/ui/QtPrinters.h"
#include "ui/mainwindow/Main.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

class UnreadableDirectoryTest : public korvane::test::ProgramRig {};

// The main window while the program is still being made.
TMainForm* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TMainForm*>(w))
            return form;
    return nullptr;
}

TEST_F(UnreadableDirectoryTest, ALookUpWhileTheBoxWaitsLearnsWhatIsWrongWithTheTable)
{
    const QDir db(folder + QStringLiteral("KorvaneDB"));
    for (const QString& name : db.entryList({QStringLiteral("abonents.db")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(db.filePath(name)));
    QList<TableColumn> columns = AbonentsTableColumns();
    columns.removeFirst(); // ABONENT_ID
    QString error;
    const QString table = db.filePath(QStringLiteral("abonents.db"));
    ASSERT_TRUE(WriteTableFile(table, QStringLiteral("abonents.db"), columns, {{"2345", "ТЕЛЕГРАФ"}}, error))
        << error.toStdString();

    QStringList heard;
    box.whileShown = [&heard](const korvane::test::FakeMessageBox::Shown& shown) {
        if (!shown.text.contains(QStringLiteral("abonents.db")))
            return;
        TMainForm* form = MainWindow();
        TTxChannelDriver* driver = form && form->ScannerObject() ? form->ScannerObject()->Driver(1) : nullptr;
        if (!driver || !driver->Environment().Directory) {
            ADD_FAILURE() << "channel 1 does not run while the box is shown";
            return;
        }
        SubscriberRecord record;
        QString why;
        EXPECT_EQ(driver->Environment().Directory->LocateSubscriber(QStringLiteral("2345"), record, why),
                  SubscriberLookup::Result::Unavailable);
        heard << why;
    };
    Start();
    box.whileShown = nullptr;

    const QString told = QStringLiteral("Таблица абонентов не читается: в таблице %1 нет поля ABONENT_ID")
                             .arg(QDir::toNativeSeparators(table));
    EXPECT_EQ(box.texts().filter(QStringLiteral("abonents.db")), QStringList{told});
    EXPECT_EQ(heard, QStringList{told});
}

} // namespace
