/*
 * Keeps the rows of one SELECT in memory as text, with a current row, and reports changes to
 * attached views through signals. Open reads every row through Read and makes the first row
 * current. Refresh reads the rows again and reports only the changed middle between matching
 * leading and trailing runs. RefreshRecords reads again only the rows that hold one field value,
 * by adding a WHERE line before the ORDER BY line. Every move passes through Moved, which sends
 * CurrentChanged and calls the after-scroll hook. Signals are held back while the DisableControls
 * count is above zero.
 */
#include "directories/BrowseQuery.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlRecord>

namespace korvane {

BrowseQuery::BrowseQuery(QString connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
}

void BrowseQuery::SetSql(const QStringList& lines)
{
    // The old rows are dropped before the statement changes, so rows never stay open under a
    // statement that did not produce them.
    Close();
    m_sql = lines;
}

bool BrowseQuery::Read(QStringList& fields, std::vector<QString>& cells, int& rows)
{
    return Read(m_sql.join(u'\n'), {}, fields, cells, rows);
}

bool BrowseQuery::Read(const QString& statement, const QVariantList& values, QStringList& fields,
                       std::vector<QString>& cells, int& rows)
{
    m_error.clear();
    m_sqlError = QSqlError();
    // The second argument false means the connection is looked up but not opened here; a closed
    // connection is reported as an error.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen()) {
        m_error = QStringLiteral("База данных не открыта");
        return false;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ran = false;
    // Without values the statement runs as it is. With values it is prepared and the values are
    // bound by position, in order. If prepare fails, ran stays false and the query's lastError
    // describes the failure.
    if (values.isEmpty()) {
        ran = query.exec(statement);
    } else if (query.prepare(statement)) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        ran = query.exec();
    }
    if (!ran) {
        m_sqlError = query.lastError();
        m_error = m_sqlError.text();
        return false;
    }
    const QSqlRecord record = query.record();
    fields.clear();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    const int columns = static_cast<int>(fields.size());
    cells.clear();
    rows = 0;
    // Cells are stored row-major: with 3 columns, cell (row 1, column 2) is entry 5. A null
    // becomes an empty string, so null and empty text read the same.
    while (query.next()) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = query.value(c);
            cells.push_back(v.isNull() ? QString() : v.toString());
        }
        ++rows;
    }
    // An error raised while stepping through the rows, not at exec, throws away the rows already
    // read.
    if (query.lastError().isValid()) {
        m_sqlError = query.lastError();
        m_error = m_sqlError.text();
        cells.clear();
        rows = 0;
        return false;
    }
    return true;
}

bool BrowseQuery::Open()
{
    Close();
    if (!Read(m_fields, m_cells, m_rowCount))
        return false;
    m_active = true;
    // The after-scroll hook runs only when there is a current row.
    m_current = m_rowCount > 0 ? 0 : -1;
    if (!ControlsDisabled())
        emit DataSetChanged();
    if (m_current >= 0 && m_afterScroll)
        m_afterScroll();
    return true;
}

bool BrowseQuery::Refresh()
{
    if (!m_active)
        return Open();
    QStringList fields;
    std::vector<QString> cells;
    int rows = 0;
    if (!Read(fields, cells, rows)) {
        // The error text is saved and restored around Close, so LastError still reports the failed
        // read after the DataSetChanged that Close sends.
        const QString error = m_error;
        Close();
        m_error = error;
        return false;
    }
    // With different columns the cell-by-cell comparison cannot apply, so the query is reopened
    // whole.
    if (fields != m_fields) {
        Close();
        return Open();
    }
    // The rows alike at the start and at the end; what lies between changed.
    const auto columns = static_cast<std::size_t>(m_fields.size());
    const auto sameRow = [&](int oldRow, int newRow) {
        for (std::size_t c = 0; c < columns; ++c)
            if (m_cells[std::size_t(oldRow) * columns + c] != cells[std::size_t(newRow) * columns + c])
                return false;
        return true;
    };
    int head = 0;
    while (head < m_rowCount && head < rows && sameRow(head, head))
        ++head;
    int tail = 0;
    // Tail is bounded by what head left, so the two runs never overlap. Example: old A B C D, new
    // A X D gives head 1, tail 1, removed 2, inserted 1.
    while (tail < m_rowCount - head && tail < rows - head && sameRow(m_rowCount - 1 - tail, rows - 1 - tail))
        ++tail;
    const int removed = m_rowCount - head - tail;
    const int inserted = rows - head - tail;

    const int old = m_current;
    m_cells = std::move(cells);
    m_rowCount = rows;
    if (removed == 0 && inserted == 0)
        return true;
    m_exactIndex.clear();
    // A current row after the changed run shifts by inserted minus removed: D at 3 in the example
    // goes to 3-2+1=2. A current row inside the run goes to the run's first row. A current row
    // before the run stays where it is.
    if (old >= head + removed)
        m_current = old - removed + inserted;
    else if (old >= head)
        m_current = head < rows ? head : rows - 1;
    // This also turns an emptied query's current row into -1.
    if (m_current >= rows)
        m_current = rows - 1;
    if (!ControlsDisabled())
        emit RowsReplaced(head, removed, inserted);
    // Moved also runs when the index stays the same but the row under it was replaced.
    if (m_current != old || (old >= head && old < head + removed))
        Moved();
    return true;
}

void BrowseQuery::Close()
{
    if (!m_active)
        return;
    m_active = false;
    m_fields.clear();
    m_cells.clear();
    // The memory of a large result is released, not just emptied.
    m_cells.shrink_to_fit();
    m_rowCount = 0;
    m_current = -1;
    m_exactIndex.clear();
    if (!ControlsDisabled())
        emit DataSetChanged();
}

void BrowseQuery::Moved()
{
    if (!ControlsDisabled())
        emit CurrentChanged(m_current);
    if (m_afterScroll)
        m_afterScroll();
}

void BrowseQuery::First()
{
    MoveTo(0);
}

void BrowseQuery::Last()
{
    MoveTo(m_rowCount - 1);
}

void BrowseQuery::Prior()
{
    if (m_current > 0)
        MoveTo(m_current - 1);
}

void BrowseQuery::Next()
{
    if (m_current >= 0 && m_current + 1 < m_rowCount)
        MoveTo(m_current + 1);
}

void BrowseQuery::MoveTo(int row)
{
    if (!m_active || row < 0 || row >= m_rowCount)
        return;
    m_current = row;
    Moved();
}

int BrowseQuery::FieldIndex(QStringView name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (QStringView(m_fields[i]).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// A field name that may stand in a statement as it is.
bool IsFieldName(QStringView name)
{
    // The pattern is compiled once. Only names that match it are pasted into the narrowed
    // statement.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name.toString()).hasMatch();
}

} // namespace

QString BrowseQuery::OrderField() const
{
    for (const QString& line : m_sql) {
        if (!line.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
            continue;
        // The field is the word after "ORDER BY ". "ORDER BY Number DESC" gives Number; "ORDER BY
        // a, b" gives "a,", which fails the check and yields empty.
        const QString field = line.mid(9).section(u' ', 0, 0).trimmed();
        return IsFieldName(field) ? field : QString();
    }
    return {};
}

void BrowseQuery::RemoveRow(int row)
{
    const auto columns = static_cast<std::ptrdiff_t>(m_fields.size());
    // Row must be valid; nothing here checks it.
    m_cells.erase(m_cells.begin() + row * columns, m_cells.begin() + (row + 1) * columns);
    --m_rowCount;
}

bool BrowseQuery::RefreshRecords(QStringView field, const QString& value)
{
    const int column = FieldIndex(field);
    const QString order = OrderField();
    const int orderColumn = order.isEmpty() ? -1 : FieldIndex(order);
    // The whole query is refreshed when narrowing is impossible: the query is closed, the field is
    // unknown, there is no usable order field, or the field name is not a plain identifier.
    if (!m_active || column < 0 || orderColumn < 0 || !IsFieldName(m_fields[column]))
        return Refresh();
    // The same statement, narrowed to the records of Value.
    QStringList narrowed;
    bool placed = false;
    // The WHERE goes before the first ORDER BY line. The earlier check on the order field
    // guarantees such a line exists.
    for (const QString& line : m_sql) {
        if (!placed && line.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive)) {
            narrowed << QStringLiteral("WHERE \"%1\" = ?").arg(m_fields[column]);
            placed = true;
        }
        narrowed << line;
    }
    QStringList fields;
    std::vector<QString> cells;
    int rows = 0;
    if (!Read(narrowed.join(u'\n'), {value}, fields, cells, rows) || fields != m_fields)
        return Refresh();
    // The shown rows are collected in ascending order, and later matched by position with the
    // narrowed rows, which come in the same ORDER BY.
    std::vector<int> shown;
    for (int row = 0; row < m_rowCount; ++row)
        if (CellText(row, column) == value)
            shown.push_back(row);

    const auto columns = static_cast<std::size_t>(m_fields.size());
    const int old = m_current;
    if (rows == 0) {
        // Deleted: each row goes, the last first, so the others keep their places.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            RemoveRow(*it);
            // Example: rows 0..4, current 3, deleting rows 1 and 4. Row 4 goes first and leaves
            // current alone; then row 1 goes and current becomes 2, the same record. A deleted
            // current row leaves the next row current, or the previous one at the end.
            if (m_current > *it || m_current >= m_rowCount)
                --m_current;
            if (!ControlsDisabled())
                emit RowsReplaced(*it, 1, 0);
        }
        // Current reaches -1 only when row 0 was current and removed; it returns to row 0 if rows
        // remain.
        if (m_current < 0 && m_rowCount > 0)
            m_current = 0;
    } else {
        // A different count means a record was added, or a shown record left the matching set.
        if (static_cast<std::size_t>(rows) != shown.size())
            return Refresh();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (cells[i * columns + std::size_t(orderColumn)] != CellText(shown[i], orderColumn))
                return Refresh(); // its place in the order may change
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto first = m_cells.begin() + std::ptrdiff_t(std::size_t(shown[i]) * columns);
            // The new cells overwrite the old row in place; no other row shifts.
            std::move(cells.begin() + std::ptrdiff_t(i * columns), cells.begin() + std::ptrdiff_t((i + 1) * columns),
                      first);
            if (!ControlsDisabled())
                emit RowsReplaced(shown[i], 1, 1);
        }
    }
    if (!shown.empty())
        m_exactIndex.clear();
    // After a deletion the record at the current index may be a different one, even when the index
    // did not change.
    if (m_current != old || (rows == 0 && !shown.empty()))
        Moved();
    return true;
}

QString BrowseQuery::CellText(int row, int column) const
{
    const int columns = static_cast<int>(m_fields.size());
    if (!m_active || row < 0 || row >= m_rowCount || column < 0 || column >= columns)
        return {};
    // The bounds check makes FieldAsText answer empty when there is no current row (-1) or the
    // field is unknown (-1).
    return m_cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

QString BrowseQuery::FieldAsText(QStringView name) const
{
    return CellText(m_current, FieldIndex(name));
}

int BrowseQuery::FindExact(int column, const QString& value)
{
    // The first look-up on a column builds that column's whole map in one pass; later look-ups
    // take constant time until rows change.
    auto it = m_exactIndex.find(column);
    if (it == m_exactIndex.end()) {
        QHash<QString, int> index;
        index.reserve(m_rowCount);
        // The first row of a value in the query's order is the one found.
        for (int row = 0; row < m_rowCount; ++row)
            if (const QString v = CellText(row, column); !index.contains(v))
                index.insert(v, row);
        it = m_exactIndex.insert(column, std::move(index));
    }
    return it->value(value, -1);
}

bool BrowseQuery::Locate(QStringView field, const QString& value, LocateOptions options)
{
    if (!m_active)
        return false;
    const int column = FieldIndex(field);
    if (column < 0)
        return false;
    int found = -1;
    if (!options.testFlag(LocateOption::PartialKey) && !options.testFlag(LocateOption::CaseInsensitive)) {
        // Only exact, case-sensitive look-ups use the cached index; the others scan the rows in
        // order.
        found = FindExact(column, value);
    } else {
        // Qt compares letters without regard to case by their Unicode
        // simple case folding ("Ё" and "ё", "Ä" and "ä"), not by ASCII alone.
        const Qt::CaseSensitivity cs =
            options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const bool partial = options.testFlag(LocateOption::PartialKey);
        const size_t columns = static_cast<size_t>(m_fields.size());
        for (int row = 0; row < m_rowCount && found < 0; ++row) {
            const QString& cell = m_cells[static_cast<size_t>(row) * columns + static_cast<size_t>(column)];
            if (partial ? cell.startsWith(value, cs) : cell.compare(value, cs) == 0)
                found = row;
        }
    }
    if (found < 0)
        return false;
    m_current = found;
    Moved();
    return true;
}

void BrowseQuery::DisableControls()
{
    ++m_disableCount;
}

void BrowseQuery::EnableControls()
{
    // An EnableControls without a matching DisableControls is ignored, so the count never goes
    // below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // As after any suspension: the views show the query afresh, at its
    // current record.
    emit DataSetChanged();
    if (m_current >= 0)
        emit CurrentChanged(m_current);
}

} // namespace korvane
