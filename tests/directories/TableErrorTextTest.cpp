// What the operator reads when a table refuses a change or its records
// cannot be read: the database engine's error told in Russian, with the
// table's file named.

#include "directories/TableErrorText.h"

#include <QSqlError>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(TableErrorTextTest, EachKindOfRefusalIsToldInTheOperatorsWords)
{
    const QString table = QStringLiteral("/opt/korvane/KorvaneDB/ABONENTS.DB");
    struct Case {
        const char* code; // SQLite's result code, extended or not
        const char* engine;
        QString told;
    };
    const Case cases[] = {
        {"8", "attempt to write a readonly database",
         "таблица " + table + " доступна только для чтения (нет права записи в файл или в его папку)"},
        {"1544", "attempt to write a readonly database", // the folder may not be written
         "таблица " + table + " доступна только для чтения (нет права записи в файл или в его папку)"},
        {"275", "CHECK constraint failed: length(\"ABONENT_No\") <= 20",
         "поле «Номер абонента» таблицы " + table + " вмещает не более 20 знаков"},
        {"19", "CHECK constraint failed: length(\"ABONENT_Name\") <= 60",
         "поле «Адрес» таблицы " + table + " вмещает не более 60 знаков"},
        {"275", "CHECK constraint failed: ABONENT_Name <> 'X'", "таблица " + table + " не принимает такое значение"},
        {"13", "database or disk is full", "на диске не хватает места для таблицы " + table},
        {"5", "database is locked", "таблица " + table + " занята другой программой"},
        {"11", "database disk image is malformed", "файл таблицы " + table + " повреждён"},
        {"14", "unable to open database file",
         "таблица " + table + " не открывается (нет доступа к файлу или к его папке)"},
        {"10", "disk I/O error", "ошибка чтения или записи файла таблицы " + table},
        {"1", "no such column: ABONENT_ID", "в таблице " + table + " нет поля ABONENT_ID"},
        {"1", "table abonents.db has no column named ABONENT_AnsBk",
         "в таблице " + table + " нет поля ABONENT_AnsBk"},
        {"1", "no such table: abonents.db", "в файле " + table + " нет таблицы abonents.db"},
        {"1", "near \"ORDER\": syntax error", "таблица " + table + " устроена не так, как ждёт программа"},
        // What the program has no words for keeps the engine's code, not its English.
        {"7", "out of memory", "ошибка базы данных в таблице " + table + " (код 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        const QSqlError error(QStringLiteral("Unable to fetch row"), QString::fromUtf8(c.engine),
                              QSqlError::StatementError, QString::fromLatin1(c.code));
        const QString told = TableErrorReason(error, QString(), table);
        EXPECT_EQ(told.toStdString(), c.told.toStdString());
    }
    // A failure that never reached the database keeps its own words.
    EXPECT_EQ(TableErrorReason(QSqlError(), QStringLiteral("База данных не открыта"), table),
              QStringLiteral("База данных не открыта"));
}

// A table whose path is longer than the database engine takes (it adds
// "-journal" to the path, within 512 bytes) cannot be opened however the
// folder's rights are set: the operator reads that the path is too long,
// not that access is denied. The file the engine was asked to open may be a
// temporary one beside the table, with a longer name.
TEST(TableErrorTextTest, APathTooLongForTheTableIsToldAsSuch)
{
    const QSqlError cantOpen(QStringLiteral("Error opening database"), QStringLiteral("unable to open database file"),
                             QSqlError::ConnectionError, QStringLiteral("14"));
    const auto tableIn = [](qsizetype letters) { // 2 bytes a letter, and 27 bytes more
        return QStringLiteral("/opt/") + QString(letters, u'п') + QStringLiteral("/KorvaneDB/ABONENTS.DB");
    };
    const QString longTable = tableIn(300);   // 627 bytes
    const QString mediumTable = tableIn(220); // 467 bytes
    const QString shortTable = QStringLiteral("/opt/korvane/KorvaneDB/ABONENTS.DB");
    const auto temporary = [](const QString& table) {
        return table + QStringLiteral(".tmp-") + QString(36, u'0'); // 41 bytes more
    };
    struct Case {
        const char* what;
        QString table;
        QString opened;
        QString told;
    };
    const Case cases[] = {
        {"a table too long", longTable, QString(),
         "таблица " + longTable + " не открывается (путь к файлу слишком длинный: 627 байт, допускается не более 504)"},
        {"a table short enough", mediumTable, QString(),
         "таблица " + mediumTable + " не открывается (нет доступа к файлу или к его папке)"},
        {"a temporary file too long beside it", mediumTable, temporary(mediumTable),
         "таблица " + mediumTable
             + " не открывается (путь к файлу слишком длинный: 467 байт, допускается не более 463)"},
        {"a temporary file short enough", shortTable, temporary(shortTable),
         "таблица " + shortTable + " не открывается (нет доступа к файлу или к его папке)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString told = c.opened.isEmpty() ? TableErrorReason(cantOpen, QString(), c.table)
                                                : TableErrorReason(cantOpen, QString(), c.table, c.opened);
        EXPECT_EQ(told.toStdString(), c.told.toStdString());
    }
}

} // namespace
} // namespace korvane::test
