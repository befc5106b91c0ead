// The SQL dialect translator fed any text, for both engines. Beyond the sanitizers, it checks
// that nothing the translator gives an engine holds more than one statement, judged by the
// engine's own rules: for the embedded engine by SQLite itself (sqlite3_complete finds where
// the first statement ends, the parser must find nothing after it), for MySQL by its lexical
// rules (strings with backslash escapes, quoted names, the three kinds of comment). A column
// definition that the embedded engine puts into a rebuilt table's column list is checked there.
#include "fuzzsupport.h"

#include "db/sqldialect.h"

#include <sqlite3.h>

namespace {

sqlite3* Memory()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        FUZZ_CHECK(sqlite3_open(":memory:", &opened) == SQLITE_OK, QStringLiteral("no in-memory database"));
        return opened;
    }();
    return db;
}

// True when the text after SQLite's first complete statement holds nothing but blanks,
// comments and empty statements.
bool OneStatementSQLite(const QString& sql)
{
    QByteArray text = sql.toUtf8();
    const qsizetype nul = text.indexOf('\0'); // SQLite reads up to the first NUL
    if (nul >= 0)
        text.truncate(nul);
    for (qsizetype end = text.indexOf(';'); end >= 0; end = text.indexOf(';', end + 1)) {
        if (!sqlite3_complete(text.left(end + 1).constData()))
            continue;
        const QByteArray rest = text.mid(end + 1);
        const char* at = rest.constData();
        const char* const stop = at + rest.size();
        while (at < stop) {
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(Memory(), at, int(stop - at), &statement, &tail);
            sqlite3_finalize(statement);
            if (rc != SQLITE_OK || statement) // SQL there, good or bad
                return false;
            if (!tail || tail <= at)
                break;
            at = tail;
        }
        return true;
    }
    return true;
}

// True when no ';' outside strings, quoted names and comments has anything but blanks,
// comments and ';' after it, by MySQL's lexical rules.
bool OneStatementMySQL(const QString& sql)
{
    const int n = int(sql.size());
    bool ended = false; // a top-level ';' was seen
    int i = 0;
    const auto lineComment = [&] {
        while (i < n && sql[i] != QLatin1Char('\n'))
            ++i;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('#')) {
            lineComment();
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                   (i + 2 >= n || sql[i + 2].isSpace() || sql[i + 2].unicode() < 0x20)) {
            lineComment();
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*') && !(i + 2 < n && sql[i + 2] == QLatin1Char('!'))) {
            const int close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char(';')) {
            ended = true;
            ++i;
        } else {
            if (ended)
                return false;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                int j = i + 1;
                while (j < n) {
                    if (c != QLatin1Char('`') && sql[j] == QLatin1Char('\\')) {
                        j += 2;
                    } else if (sql[j] == c) {
                        if (j + 1 < n && sql[j + 1] == c) {
                            j += 2;
                        } else {
                            break;
                        }
                    } else {
                        ++j;
                    }
                }
                i = j + 1;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                i += 3; // an executable comment: its content is SQL
            } else if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return true;
}

void Check(const QString& input, TSqlEngine engine)
{
    const TSqlTranslation out = TranslateSql(input, engine);
    FUZZ_CHECK(out.Error.isEmpty() || out.Steps.isEmpty(), QStringLiteral("steps despite an error: ") + out.Error);
    for (const TSqlStep& step : out.Steps) {
        if (engine == TSqlEngine::MySQL) {
            FUZZ_CHECK(step.Kind == TSqlStep::TKind::Sql, QStringLiteral("a table rebuild for MySQL"));
            FUZZ_CHECK(OneStatementMySQL(step.Sql), QStringLiteral("%1\n  became\n  %2").arg(input, step.Sql));
        } else if (step.Kind == TSqlStep::TKind::Sql) {
            FUZZ_CHECK(OneStatementSQLite(step.Sql), QStringLiteral("%1\n  became\n  %2").arg(input, step.Sql));
        } else if (!step.Definition.isEmpty()) {
            const QString rebuilt = QStringLiteral("CREATE TABLE zep_rebuild (a INTEGER, %1)").arg(step.Definition);
            FUZZ_CHECK(OneStatementSQLite(rebuilt), QStringLiteral("%1\n  gave the column\n  %2").arg(input, step.Definition));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(fuzz::Bytes(data, size));
    Check(input, TSqlEngine::SQLite);
    Check(input, TSqlEngine::MySQL);
    return 0;
}
