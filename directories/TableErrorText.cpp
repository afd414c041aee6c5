#include "directories/TableErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane {

namespace {

// SQLite's primary result codes.
enum : int {
    Error = 1,
    Perm = 3,
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    TooBig = 18,
    Constraint = 19,
    Auth = 23,
    NotADb = 26,
};

// The longest path of a table file the database engine opens: it forms
// every file name within 512 bytes (its MAX_PATHNAME), the longest being
// the table's rollback journal, the path followed by "-journal".
constexpr qsizetype LongestTablePath = 512 - 8;

qsizetype PathBytes(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).size();
}

// The field as the record forms label it.
QString FieldLabel(const QString& field)
{
    static const struct {
        const char* field;
        const char* label;
    } labels[] = {
        {"ABONENT_No", "Номер абонента"},  {"ABONENT_Name", "Адрес"},         {"ABONENT_AnsBk", "Автоответ"},
        {"COUNTRY_NAME", "Название страны"}, {"COUNTRY_CODE", "Код страны"}, {"COUNTRY_LETT", "Символьный код"},
    };
    for (const auto& l : labels)
        if (field.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(l.label);
    return field;
}

} // namespace

QString TableErrorReason(const QSqlError& error, const QString& fallback, const QString& tablePath,
                         const QString& openedPath)
{
    if (error.type() == QSqlError::NoError)
        return fallback;
    const QString table = QDir::toNativeSeparators(tablePath);
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    switch (numeric ? code : -1) {
    case ReadOnly:
        return QStringLiteral("таблица %1 доступна только для чтения (нет права записи в файл или в его папку)")
            .arg(table);
    case CantOpen: {
        const qsizetype tableBytes = PathBytes(tablePath);
        const qsizetype openedBytes = openedPath.isEmpty() ? tableBytes : PathBytes(openedPath);
        if (openedBytes > LongestTablePath)
            return QStringLiteral("таблица %1 не открывается (путь к файлу слишком длинный: %2 байт, допускается не "
                                  "более %3)")
                .arg(table)
                .arg(tableBytes)
                .arg(LongestTablePath - (openedBytes - tableBytes));
        return QStringLiteral("таблица %1 не открывается (нет доступа к файлу или к его папке)").arg(table);
    }
    case Perm:
    case Auth:
        return QStringLiteral("нет прав на изменение таблицы %1").arg(table);
    case Full:
        return QStringLiteral("на диске не хватает места для таблицы %1").arg(table);
    case Busy:
    case Locked:
        return QStringLiteral("таблица %1 занята другой программой").arg(table);
    case IoErr:
        return QStringLiteral("ошибка чтения или записи файла таблицы %1").arg(table);
    case Corrupt:
    case NotADb:
        return QStringLiteral("файл таблицы %1 повреждён").arg(table);
    case TooBig:
        return QStringLiteral("значение слишком велико для таблицы %1").arg(table);
    case Constraint: {
        // The tables bound their text fields by "length(field) <= n".
        static const QRegularExpression length(QStringLiteral("length\\(\\s*\"?([^\")]+)\"?\\s*\\)\\s*<=\\s*(\\d+)"));
        const QRegularExpressionMatch m = length.match(error.databaseText());
        if (m.hasMatch())
            return QStringLiteral("поле «%1» таблицы %2 вмещает не более %3 знаков")
                .arg(FieldLabel(m.captured(1)), table, m.captured(2));
        return QStringLiteral("таблица %1 не принимает такое значение").arg(table);
    }
    case Error: {
        // A table that is not laid out as the program's own: a field or
        // the table itself missing from the file.
        static const QRegularExpression noColumn(
            QStringLiteral("^(?:no such column: |table \\S+ has no column named )\"?([A-Za-z0-9_]+)"));
        static const QRegularExpression noTable(QStringLiteral("^no such table: \"?([^\"]+)\"?"));
        if (const QRegularExpressionMatch m = noColumn.match(error.databaseText()); m.hasMatch())
            return QStringLiteral("в таблице %1 нет поля %2").arg(table, m.captured(1));
        if (const QRegularExpressionMatch m = noTable.match(error.databaseText()); m.hasMatch())
            return QStringLiteral("в файле %1 нет таблицы %2").arg(table, m.captured(1));
        return QStringLiteral("таблица %1 устроена не так, как ждёт программа").arg(table);
    }
    default:
        // The database engine's own words are English: only its code is told.
        return numeric ? QStringLiteral("ошибка базы данных в таблице %1 (код %2)").arg(table).arg(code)
                       : QStringLiteral("ошибка базы данных в таблице %1").arg(table);
    }
}

} // namespace korvane
