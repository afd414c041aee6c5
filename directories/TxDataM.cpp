/*
 * Keeps the two directory tables on one in-memory SQLite connection, each table file attached
 * under its own schema, so that a browsing statement names a table by its file name alone. At
 * start, DataModuleCreate prepares each table, then opens its query ordered by its ID field.
 * Preparing finds the file, imports an old Paradox table, moves an unreadable file aside, creates
 * a missing subscriber table and attaches the file. Failures pass through Report, which holds them
 * back while m_starting is set. Query failures are kept as operator text in m_countryError and
 * m_abonentError. The destructor closes the queries before it closes and removes the connection.
 */
#include "directories/TxDataM.h"

#include "directories/DirectoryTables.h"
#include "directories/ParadoxTable.h"
#include "directories/SqliteTableFile.h"
#include "directories/TableErrorText.h"
#include "directories/TableFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace korvane {

namespace {

const QString Caption = QStringLiteral("Korvane 2");

QString Inaccessible(const QString& path, const QString& reason)
{
    // An empty reason falls back to a generic "the file does not open".
    return QStringLiteral("Таблица %1 недоступна: %2. Файл оставлен как есть.")
        .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? QStringLiteral("файл не открывается") : reason);
}

} // namespace

// When not given, the start problems are shown at once and the Paradox reading time is left to
// ReadParadoxTable's own choice.
TTxDataModule::TTxDataModule(const QString& dbPath, MessageBox& box, QObject* parent)
    : TTxDataModule(dbPath, box, std::nullopt, StartProblems::Shown, parent)
{
}

TTxDataModule::TTxDataModule(const QString& dbPath, MessageBox& box, StartProblems problems, QObject* parent)
    : TTxDataModule(dbPath, box, std::nullopt, problems, parent)
{
}

TTxDataModule::TTxDataModule(const QString& dbPath, MessageBox& box,
                             std::optional<std::chrono::milliseconds> paradoxDeadline, QObject* parent)
    : TTxDataModule(dbPath, box, paradoxDeadline, StartProblems::Shown, parent)
{
}

TTxDataModule::TTxDataModule(const QString& dbPath, MessageBox& box,
                             std::optional<std::chrono::milliseconds> paradoxDeadline, StartProblems problems,
                             QObject* parent)
    : QObject(parent),
      m_connection(NewConnectionName(u"directories")),
      CountryQuery(m_connection),
      DynamicQuery(m_connection),
      AbonentQuery(m_connection),
      m_dbPath(dbPath),
      m_box(box),
      m_paradoxDeadline(paradoxDeadline),
      m_abonents{AbonentsFileName(), QStringLiteral("abonents"), QStringLiteral("Таблица абонентов")},
      m_country{CountryFileName(), QStringLiteral("country"), QStringLiteral("Таблица кодов стран")}
{
    // The hooks are set before DataModuleCreate opens the queries, so every move of a current
    // record from the first opening onward reaches them.
    CountryQuery.SetAfterScroll([this] { CountryQueryAfterScroll(); });
    AbonentQuery.SetAfterScroll([this] { AbonentQueryAfterScroll(); });
    // While m_starting is set, Report only collects. It is cleared before ReportStartProblems,
    // whose boxes must show.
    m_starting = true;
    DataModuleCreate();
    m_starting = false;
    if (problems == StartProblems::Shown)
        ReportStartProblems();
}

TTxDataModule::~TTxDataModule()
{
    // Queries go first, then the connection. The inner block drops the handle before
    // removeDatabase, and passing false to database() keeps a closed connection from being
    // reopened.
    CountryQuery.Close();
    AbonentQuery.Close();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void TTxDataModule::CountryQueryAfterScroll()
{
    OnCountryScroll(this);
}

void TTxDataModule::AbonentQueryAfterScroll()
{
    OnAbonentScroll(this);
}

void TTxDataModule::Report(const QString& text)
{
    if (m_starting)
        m_startProblems << text;
    else
        m_box.show(text, Caption, MessageIcon::Error, MessageButtons::Ok);
}

void TTxDataModule::ReportStartProblems()
{
    // Taken first: a box's wait lets other work run, which may report anew.
    const QStringList problems = std::exchange(m_startProblems, {});
    for (const QString& text : problems)
        m_box.show(text, Caption, MessageIcon::Error, MessageButtons::Ok);
}

// If the in-memory connection does not open, nothing is attached and both queries stay closed.
// Only that failure is reported then.
void TTxDataModule::DataModuleCreate()
{
    {
        // The tables are attached to one connection as they are found, so
        // that a statement names a table by its file name alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            Report(db.lastError().text());
            return;
        }
    }

    // The subscriber table: created when missing; an existing file is used
    // as it is, whatever its fields.
    bool abonentsReported = false;
    {
        // A missing file, including one that preparation has just moved aside, gets a new empty
        // subscriber table. The table is attached later, when OpenAbonentQuery prepares it again.
        // Any other preparation failure is reported as it is.
        bool missing = false;
        QString error;
        if (!PrepareTable(m_abonents, missing, error) && !missing) {
            Report(error);
            abonentsReported = true;
        } else if (missing) {
            if (!CreateAbonentsTable(AbonentsFileName(), error)) {
                Report(error);
                abonentsReported = true;
            }
        }
    }

    // The country table is never created: a missing one is reported through m_countryError.
    if (!OpenCountryQuery(QStringLiteral("COUNTRY_ID")))
        Report(m_countryError);
    // OpenAbonentQuery repeats the preparation and would fail for the same reason, so a failure
    // already reported above is not shown a second time.
    if (!OpenAbonentQuery(QStringLiteral("ABONENT_ID")) && !abonentsReported)
        Report(m_abonentError);
}

QString TTxDataModule::TablePath(const Table& table) const
{
    // An attached table answers with the file it was attached from. Otherwise the folder is
    // searched, and failing that the path it would be created under is given, such as
    // <folder>/abonents.db.
    if (!table.Path.isEmpty())
        return table.Path;
    const QString found = FindTableFile(m_dbPath, table.FileName);
    return found.isEmpty() ? QDir(m_dbPath).filePath(table.FileName) : found;
}

QString TTxDataModule::ReadError(const Table& table, const BrowseQuery& query) const
{
    // The query's own text is the fallback when it carries no SQL error.
    return QStringLiteral("%1 не читается: %2")
        .arg(table.Title, TableErrorReason(query.LastSqlError(), query.LastError(), TablePath(table)));
}

QString TTxDataModule::AbonentChangeError() const
{
    return TableErrorReason(DynamicQuery.LastSqlError(), DynamicQuery.LastError(), AbonentTablePath());
}

QString TTxDataModule::CountryChangeError() const
{
    return TableErrorReason(DynamicQuery.LastSqlError(), DynamicQuery.LastError(), CountryTablePath());
}

bool TTxDataModule::CreateAbonentsTable(const QString& name, QString& error)
{
    // Only the file-name part of Name is used. The table inside is named in lower case, so
    // ABONENTS.DB holds the table "abonents.db", the name the browsing statement uses.
    const QString fileName = QFileInfo(name).fileName();
    const QString path = QDir(m_dbPath).filePath(fileName);
    // Checked first so that a missing folder is named as such rather than reported as a file that
    // cannot be opened.
    if (!QFileInfo(m_dbPath).isDir()) {
        error = QStringLiteral("Не найдена папка базы данных ") + QDir::toNativeSeparators(m_dbPath);
        return false;
    }
    if (WriteTableFile(path, fileName.toLower(), AbonentsTableColumns(), {}, error))
        return true;
    error = QStringLiteral("Таблица абонентов не создана: ") + error;
    return false;
}

void TTxDataModule::SetAside(const QString& path, const QString& reason)
{
    QString renameError;
    // Whether the rename succeeded or failed, the operator is told, with the reason the file was
    // unreadable.
    const QString aside = KeepAside(path, QStringLiteral(".unreadable"), renameError);
    if (aside.isEmpty())
        Report(QStringLiteral("Таблица %1 не читается: %2.\nПереименовать файл не удалось: %3")
                   .arg(QDir::toNativeSeparators(path), reason, renameError));
    else
        Report(QStringLiteral("Таблица %1 не читается: %2.\nФайл сохранён под именем %3")
                   .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(aside)));
}

bool TTxDataModule::ImportParadox(const QString& path, const Table& table, QString& error)
{
    ParadoxContents contents;
    // Without a configured deadline, ReadParadoxTable's own overload chooses the time.
    const bool read = m_paradoxDeadline ? ReadParadoxTable(path, contents, error, *m_paradoxDeadline)
                                        : ReadParadoxTable(path, contents, error);
    if (!read)
        return false;
    // The Paradox file moves aside first, so that the new table takes its
    // name; should the new table fail, the Paradox file comes back.
    QString renameError;
    const QString aside = KeepAside(path, QStringLiteral(".paradox"), renameError);
    if (aside.isEmpty()) {
        error = QStringLiteral("Не могу переименовать файл ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                + renameError;
        return false;
    }
    // WriteTableFile refuses an existing path, which is why the Paradox file had to move first. On
    // failure it is renamed back to its own name.
    if (!WriteTableFile(path, table.FileName, contents.Columns, contents.Rows, error)) {
        QFile back(aside);
        back.rename(path);
        return false;
    }
    return true;
}

bool TTxDataModule::Attach(Table& table, const QString& path, QString& error, bool& damaged)
{
    // Damaged is set only by fail, so a successful attach or a closed connection leaves it false.
    damaged = false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen()) {
        error = QStringLiteral("База данных не открыта");
        return false;
    }
    const auto fail = [&](const QSqlError& sqlError) {
        bool numeric = false;
        // The mask keeps the primary result code of an extended one; 11 and 26 are the Corrupt and
        // NotADb codes that TableErrorText.cpp names.
        const int code = sqlError.nativeErrorCode().toInt(&numeric) & 0xFF;
        // Only a file that is not a database, or a damaged one, is moved
        // aside; one the program may not open stays as it is.
        damaged = numeric && (code == 11 || code == 26);
        error = TableErrorReason(sqlError, sqlError.text(), path);
    };
    QSqlQuery query(db);
    // A schema name cannot be bound, so it is spliced in. It comes from the fixed names the
    // constructor gives, while the path is bound.
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + table.Schema);
    query.bindValue(0, path);
    if (!query.exec()) {
        fail(query.lastError());
        return false;
    }
    // The table counts as attached before the check, so that Detach below undoes the attachment.
    table.Attached = true;
    table.Path = path;
    // Reading the schema finds a damaged database now, not at the first query.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table.Schema + QStringLiteral(".sqlite_master"))) {
        fail(query.lastError());
        // Ending the statement first keeps it from holding the schema while it is detached.
        query.finish();
        Detach(table);
        return false;
    }
    return true;
}

void TTxDataModule::Detach(Table& table)
{
    // Calling this on a table that is not attached does nothing. The DETACH result is not checked:
    // the table is marked detached either way.
    if (!table.Attached)
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("DETACH DATABASE ") + table.Schema);
    table.Attached = false;
    table.Path.clear();
}

bool TTxDataModule::PrepareTable(Table& table, bool& missing, QString& error)
{
    missing = false;
    // An attached table is taken as ready, with no new look at its file.
    if (table.Attached)
        return true;
    QString path = FindTableFile(m_dbPath, table.FileName);
    if (path.isEmpty()) {
        missing = true;
        error = QStringLiteral("Не найдена таблица ") + QDir::toNativeSeparators(QDir(m_dbPath).filePath(table.FileName));
        return false;
    }
    switch (ClassifyTableFile(path)) {
    case TableFileKind::Sqlite:
        break;
    case TableFileKind::Paradox: {
        QString importError;
        if (!ImportParadox(path, table, importError)) {
            // After a failed import, a file still under the table's name is moved aside and
            // reported. Missing then tells whether the name is now free, so that a subscriber
            // table can be created in its place.
            if (QFileInfo::exists(path))
                SetAside(path, importError);
            missing = !QFileInfo::exists(path);
            error = missing ? QStringLiteral("Не найдена таблица ") + QDir::toNativeSeparators(path) : importError;
            return false;
        }
        break;
    }
    case TableFileKind::Unknown:
        SetAside(path, QStringLiteral("это не таблица SQLite и не таблица Paradox"));
        missing = !QFileInfo::exists(path);
        error = QStringLiteral("Не найдена таблица ") + QDir::toNativeSeparators(path);
        return false;
    case TableFileKind::Inaccessible:
        // Not the program's to replace: the operator's table stays as it is.
        error = Inaccessible(path, TableFileAccessProblem(path));
        return false;
    }
    QString attachError;
    bool damaged = false;
    if (!Attach(table, path, attachError, damaged)) {
        // A file the engine cannot open, for lack of rights or space or because of a lock, stays
        // in place. Only a corrupt file or one that is not a database is moved aside.
        if (!damaged) {
            error = Inaccessible(path, attachError);
            return false;
        }
        SetAside(path, attachError);
        missing = !QFileInfo::exists(path);
        error = missing ? QStringLiteral("Не найдена таблица ") + QDir::toNativeSeparators(path) : attachError;
        return false;
    }
    return true;
}

bool TTxDataModule::OpenQuery(BrowseQuery& query, Table& table, const QString& orderBy, QString& error)
{
    query.Close();
    error.clear();
    // The order is a field name, optionally descending: a name cannot be
    // a bound parameter, so nothing else may reach the statement.
    static const QRegularExpression order(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*( DESC)?$"));
    // "ABONENT_ID" and "ABONENT_ID DESC" pass; "ABONENT_ID desc", "ABONENT_ID; DROP TABLE x" and
    // an empty string are refused.
    if (!order.match(orderBy).hasMatch()) {
        error = QStringLiteral("Неверный порядок записей: ") + orderBy;
        return false;
    }
    bool missing = false;
    // A table whose preparation failed is tried again on every opening, since it was never marked
    // attached.
    if (!PrepareTable(table, missing, error))
        return false;
    // The file name needs double quotes because of its dot. It resolves to the table of that name
    // in whichever attached schema holds it.
    query.SetSql({QStringLiteral("SELECT *"), QStringLiteral("FROM \"") + table.FileName + u'"',
                  QStringLiteral("ORDER BY ") + orderBy});
    if (!query.Open()) {
        error = ReadError(table, query);
        return false;
    }
    return true;
}

bool TTxDataModule::OpenCountryQuery(const QString& orderBy)
{
    // The failure text lands in m_countryError, which CountryError returns.
    return OpenQuery(CountryQuery, m_country, orderBy, m_countryError);
}

bool TTxDataModule::OpenAbonentQuery(const QString& orderBy)
{
    return OpenQuery(AbonentQuery, m_abonents, orderBy, m_abonentError);
}

bool TTxDataModule::RefreshCountryQuery()
{
    // Cleared first, so CountryError is empty after a successful refresh.
    m_countryError.clear();
    if (CountryQuery.Refresh())
        return true;
    m_countryError = ReadError(m_country, CountryQuery);
    return false;
}

bool TTxDataModule::RefreshAbonentQuery()
{
    m_abonentError.clear();
    if (AbonentQuery.Refresh())
        return true;
    m_abonentError = ReadError(m_abonents, AbonentQuery);
    return false;
}

bool TTxDataModule::RefreshCountryRecords(QStringView field, const QString& value)
{
    m_countryError.clear();
    // On failure the record-level refresh reports through the same ReadError text as a full
    // refresh.
    if (CountryQuery.RefreshRecords(field, value))
        return true;
    m_countryError = ReadError(m_country, CountryQuery);
    return false;
}

bool TTxDataModule::RefreshAbonentRecords(QStringView field, const QString& value)
{
    m_abonentError.clear();
    if (AbonentQuery.RefreshRecords(field, value))
        return true;
    m_abonentError = ReadError(m_abonents, AbonentQuery);
    return false;
}

} // namespace korvane
