/*
 * Writes a new SQLite table file so that no half-written file is left under its name. FillTable
 * creates and fills the table in a temporary file inside one transaction, on a connection of its
 * own that it removes when done. WriteTableFile then renames the temporary file to the target
 * path. Failures are put in the operator's words by TableErrorReason, which names the target file.
 */
#include "directories/SqliteTableFile.h"

#include "directories/TableErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace korvane {

QString NewConnectionName(QStringView purpose)
{
    // The UUID makes every call's name distinct, as in "korvane-write-<uuid>", so separate
    // connections never share a name.
    return QStringLiteral("korvane-") + purpose.toString() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Embedded quotes are doubled: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

bool FillTable(const QString& file, const QString& tableName, const QList<TableColumn>& columns,
               const QList<QVariantList>& rows, QSqlError& error)
{
    const QString connection = NewConnectionName(u"write");
    bool ok = false;
    {
        // The handle lives in this inner block so that no QSqlDatabase copy is still alive when
        // removeDatabase runs after it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open()) {
            error = db.lastError();
        } else {
            QStringList defs;
            QStringList names;
            for (const TableColumn& c : columns) {
                defs << QuoteIdentifier(c.Name) + u' ' + c.Declaration;
                names << QuoteIdentifier(c.Name);
            }
            QSqlQuery query(db);
            // CREATE TABLE and every INSERT share this transaction, so a rollback leaves an empty
            // file and not a partial table.
            ok = db.transaction();
            if (ok)
                ok = query.exec(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(tableName) + QStringLiteral(" (")
                                + defs.join(QStringLiteral(", ")) + u')');
            if (ok && !rows.isEmpty()) {
                QStringList marks(columns.size(), QStringLiteral("?"));
                ok = query.prepare(QStringLiteral("INSERT INTO ") + QuoteIdentifier(tableName) + QStringLiteral(" (")
                                   + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                   + marks.join(QStringLiteral(", ")) + u')');
                for (qsizetype r = 0; ok && r < rows.size(); ++r) {
                    for (qsizetype c = 0; c < columns.size(); ++c)
                        query.bindValue(static_cast<int>(c), c < rows[r].size() ? rows[r][c] : QVariant());
                    ok = query.exec();
                }
            }
            if (!ok) {
                // A failed transaction start leaves the query without an error, so the
                // connection's error is taken then.
                error = query.lastError().isValid() ? query.lastError() : db.lastError();
                db.rollback();
            } else if (!db.commit()) {
                error = db.lastError();
                ok = false;
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

bool WriteTableFile(const QString& path, const QString& tableName, const QList<TableColumn>& columns,
                    const QList<QVariantList>& rows, QString& error)
{
    if (QFileInfo::exists(path)) {
        error = QStringLiteral("Файл уже существует: ") + path;
        return false;
    }
    // The temporary name adds ".tmp-" and a 36-character UUID, 41 characters in all, in the same
    // folder as the target.
    const QString temporary = path + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlError sqlError;
    // The temporary path goes to TableErrorReason as the opened file. With it, a too-long path is
    // reported with a limit 41 bytes below the engine's 504, which is 463 bytes, for the table's
    // own path.
    if (!FillTable(temporary, tableName, columns, rows, sqlError)) {
        // Told of the table's own file, not of the temporary one.
        error = TableErrorReason(sqlError, sqlError.text(), path, temporary);
        QFile::remove(temporary);
        return false;
    }
    QFile file(temporary);
    if (!file.rename(path)) {
        error = file.errorString();
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace korvane
