#pragma once

// What the operator is told when a table refuses a change, cannot be
// opened or its records cannot be read: what happened, in his words, with
// the table's file named, instead of the database engine's own text
// ("attempt to write a readonly database", "no such column: ABONENT_ID").

#include <QSqlError>
#include <QString>

namespace korvane {

// The reason, as the end of a sentence ("таблица ... доступна только для
// чтения"). Fallback, when Error carries no database error, is the text
// that said what went wrong instead. OpenedPath is the file the database
// engine was asked to open when it is not the table's own (a temporary
// file beside it): a file it could not open because its path is too long
// is told so, with the longest path the table's own may have.
QString TableErrorReason(const QSqlError& error, const QString& fallback, const QString& tablePath,
                         const QString& openedPath = QString());

} // namespace korvane
