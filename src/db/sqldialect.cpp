/*
 * Translates one Access (Jet) statement into SQLite or MySQL text: Tokenize cuts the text into
 * tokens, TranslateSql drops anything after a ';' and either hands CREATE TABLE and ALTER TABLE to
 * the column-definition translators or runs the general rewrites, and Emit writes the tokens back
 * with each engine's quoting. The general rewrites change one shared token list in a fixed order:
 * DELETE * loses its star, TopToLimit moves TOP n to a trailing LIMIT, then MySQL gets its
 * function names and derived-table wrapping while SQLite gets 1 and 0 for TRUE and FALSE.
 * Rewritten pieces become Raw tokens, written out verbatim. The result is a list of steps: SQL
 * text, or for SQLite a table rebuild the caller carries out. Two week-of-year helpers, one
 * computing in C++ and one building MySQL text, count weeks the same way.
 */
#include "sqldialect.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {

// A piece of the statement. Emit writes Space, Word, Number, Punct and Raw values back unchanged,
// requotes Text and Date with single quotes and Ident with the engine's own name quote; Raw holds
// SQL a rewrite has already built, which no pass matches as a word or punctuation.
struct TToken {
    enum TKind { Space, Word, Number, Text, Date, Ident, Punct, Raw };
    TKind Kind;
    QString Value; // Text: the value with its quotes undone (MySQL: backslash pairs kept); Ident: the bare name
};
using TTokens = QVector<TToken>;

bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// After the first character a word may also hold digits and '$', so a name such as a1$ stays one
// Word token.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

bool IsWord(const TToken& t, const char* word)
{
    return t.Kind == TToken::Word && t.Value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
// Every Punct token holds exactly one character, since Tokenize makes one per character.
bool IsPunct(const TToken& t, char c) { return t.Kind == TToken::Punct && t.Value.size() == 1 && t.Value[0] == QLatin1Char(c); }

// A date between # signs: yyyy-mm-dd or mm/dd/yyyy, optionally followed by a time.
bool NormalizeDate(const QString& literal, QString& result)
{
    // Groups 1 to 3 take yyyy-mm-dd and 4 to 6 take mm/dd/yyyy; 7 to 9 take an optional hour,
    // minutes and seconds, and 10 an AM or PM marker. Anything else between the # signs fails the
    // match.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2})|(\d{1,2})/(\d{1,2})/(\d{4}))(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(literal);
    if (!m.hasMatch())
        return false;
    // A month or day out of range, such as month 13 or day 31 of a 30-day month, gives an invalid
    // QDate and the literal is refused.
    QDate day = m.capturedLength(1) > 0
        ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
        : QDate(m.captured(6).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    if (!day.isValid())
        return false;
    result = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Absent seconds read as 0. With a marker, 2:05 PM becomes 14:05:00 and 12:30 AM becomes
    // 00:30:00; 13:00 PM stays 13 because only hours below 12 move, and an hour past 23 makes
    // QTime invalid.
    if (m.capturedLength(7) > 0) {
        int hour = m.captured(7).toInt();
        const QString half = m.captured(10).toUpper();
        if (half == QLatin1String("PM") && hour < 12)
            hour += 12;
        if (half == QLatin1String("AM") && hour == 12)
            hour = 0;
        const QTime time(hour, m.captured(8).toInt(), m.captured(9).toInt());
        if (!time.isValid())
            return false;
        result += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    }
    return true;
}

// "--" up to the line end, or "/* */", for both engines: MySQL reads "--" as two minus signs
// unless a blank follows, and a blank the translation puts after them would turn the rest of
// the line into a comment there.
bool IsCommentStart(const QString& sql, int i)
{
    // Both characters must be present; a '-' or '/' at the very end is ordinary punctuation.
    if (i + 1 >= sql.size())
        return false;
    return (sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) ||
        (sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-'));
}

// Cuts the whole text into tokens, or fails with error on an unclosed comment, text value or
// bracketed name, or on a # that does not enclose a valid date. Space tokens keep the whitespace
// exactly, so emitting untouched tokens reproduces the statement apart from comments, quoting and
// dates.
bool Tokenize(const QString& sql, TSqlEngine engine, TTokens& tokens, QString& error)
{
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            int j = i;
            while (j < n && sql[j].isSpace())
                ++j;
            tokens.push_back({TToken::Space, sql.mid(i, j - i)});
            i = j;
        } else if (IsWordStart(c)) {
            int j = i;
            while (j < n && IsWordChar(sql[j]))
                ++j;
            tokens.push_back({TToken::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('.')))
                ++j;
            tokens.push_back({TToken::Number, sql.mid(i, j - i)});
            i = j;
        } else if (IsCommentStart(sql, i)) {
            // A comment reads as a blank: what it holds is never taken for a statement's text,
            // and a quote inside it starts no text value.
            int j;
            // A line comment stops before the newline, which then becomes its own Space token;
            // without a newline it runs to the end. An unclosed block comment fails the statement.
            if (c == QLatin1Char('-')) {
                j = int(sql.indexOf(QLatin1Char('\n'), i));
                if (j < 0)
                    j = n;
            } else {
                j = int(sql.indexOf(QLatin1String("*/"), i + 2));
                if (j < 0) {
                    error = QStringLiteral("Unterminated comment in statement");
                    return false;
                }
                j += 2;
            }
            tokens.push_back({TToken::Space, QStringLiteral(" ")});
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = sql[j];
                // In MySQL a backslash and the character after it are kept together, so a
                // backslash before a quote does not close the value and EmitToken copies the pair
                // unchanged.
                if (engine == TSqlEngine::MySQL && d == QLatin1Char('\\') && j + 1 < n) {
                    value += d;
                    value += sql[j + 1];
                    j += 2;
                } else if (d == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        value += c;
                        j += 2;
                    } else {
                        closed = true;
                        ++j;
                        break;
                    }
                } else {
                    value += d;
                    ++j;
                }
            }
            if (!closed) {
                error = QStringLiteral("Unterminated text value in statement");
                return false;
            }
            tokens.push_back({TToken::Text, value});
            i = j;
        } else if (c == QLatin1Char('#')) {
            // The text up to the next # must be a valid date, so a lone # always fails the
            // statement.
            const int close = sql.indexOf(QLatin1Char('#'), i + 1);
            QString date;
            if (close < 0 || !NormalizeDate(sql.mid(i + 1, close - i - 1), date)) {
                error = QStringLiteral("Invalid date literal in statement");
                return false;
            }
            tokens.push_back({TToken::Date, date});
            i = close + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // The name ends at the first closing bracket or backquote; nothing inside escapes it.
            // Example: [Card Number] becomes an Ident holding Card Number.
            const QChar closing = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
            const int close = sql.indexOf(closing, i + 1);
            if (close < 0) {
                error = QStringLiteral("Unterminated name in statement");
                return false;
            }
            tokens.push_back({TToken::Ident, sql.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            // Every other character is its own token, so <> or >= become two adjacent Punct tokens
            // and are written back side by side.
            tokens.push_back({TToken::Punct, QString(c)});
            ++i;
        }
    }
    return true;
}

QString EmitToken(const TToken& t, TSqlEngine engine)
{
    switch (t.Kind) {
    // A single quote inside the value is doubled; in MySQL a backslash pair from Tokenize is
    // copied whole, so a quote escaped by a backslash is not doubled as well.
    case TToken::Text: {
        QString out;
        out.reserve(t.Value.size() + 2);
        out += QLatin1Char('\'');
        const int n = int(t.Value.size());
        for (int i = 0; i < n; ++i) {
            const QChar c = t.Value[i];
            if (engine == TSqlEngine::MySQL && c == QLatin1Char('\\') && i + 1 < n) {
                out += c;
                out += t.Value[++i];
            } else if (c == QLatin1Char('\'')) {
                out += QLatin1String("''");
            } else {
                out += c;
            }
        }
        out += QLatin1Char('\'');
        return out;
    }
    case TToken::Date:
        // The normalized yyyy-MM-dd text, with its time after a blank when one was given, goes out
        // as a quoted value.
        return QLatin1Char('\'') + t.Value + QLatin1Char('\'');
    case TToken::Ident: {
        // A quote of the engine's own inside a bracketed name is doubled, so the name ends where it should.
        const QChar quote = engine == TSqlEngine::MySQL ? QLatin1Char('`') : QLatin1Char('"');
        QString name = t.Value;
        name.replace(quote, QString(2, quote));
        // Example: [Card Number] goes out as `Card Number` for MySQL and "Card Number" for SQLite.
        return quote + name + quote;
    }
    default:
        return t.Value;
    }
}

// Writes tokens [from, to); a negative to means the end of the list.
QString Emit(const TTokens& tokens, TSqlEngine engine, int from = 0, int to = -1)
{
    if (to < 0)
        to = int(tokens.size());
    QString out;
    for (int i = from; i < to; ++i)
        out += EmitToken(tokens[i], engine);
    return out;
}

int NextSolid(const TTokens& tokens, int i)
{
    // Returns tokens.size() when only blanks remain, so callers compare the result with the size
    // before indexing.
    while (i < tokens.size() && tokens[i].Kind == TToken::Space)
        ++i;
    return i;
}

// Index of the ')' that closes the '(' at open, or -1.
int MatchingParen(const TTokens& tokens, int open)
{
    // Only Punct tokens count, so a parenthesis inside a text value or a bracketed name is
    // ignored.
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (IsPunct(tokens[i], '('))
            ++depth;
        else if (IsPunct(tokens[i], ')') && --depth == 0)
            return i;
    }
    return -1;
}

// Splits tokens [from, to) at the commas outside parentheses.
QVector<TTokens> SplitArgs(const TTokens& tokens, int from, int to)
{
    // Starts with one empty part, so an empty range yields one empty part and a,,b yields three;
    // each part keeps its blanks for the caller to Trim.
    QVector<TTokens> parts(1);
    int depth = 0;
    for (int i = from; i < to; ++i) {
        const TToken& t = tokens[i];
        if (IsPunct(t, '('))
            ++depth;
        else if (IsPunct(t, ')'))
            --depth;
        if (depth == 0 && IsPunct(t, ',')) {
            parts.push_back({});
            continue;
        }
        parts.last().push_back(t);
    }
    return parts;
}

void Trim(TTokens& tokens)
{
    // Only blanks at the two ends go; blanks between tokens stay.
    while (!tokens.isEmpty() && tokens.first().Kind == TToken::Space)
        tokens.removeFirst();
    while (!tokens.isEmpty() && tokens.last().Kind == TToken::Space)
        tokens.removeLast();
}

// SELECT TOP n ... becomes SELECT ... LIMIT n, at the end of the select's own parentheses.
void TopToLimit(TTokens& tokens)
{
    // pending is a stack of LIMIT counts, each with the parenthesis depth of its SELECT; the ')'
    // that closes that depth, or the end of the statement for depth 0, receives the LIMIT.
    struct TPending {
        int Depth;
        QString Count;
    };
    QVector<TPending> pending;
    TTokens out;
    out.reserve(tokens.size() + 4);
    int depth = 0;
    // Blanks before the insertion point are dropped so the LIMIT follows the last word directly;
    // the closing ')' itself is appended afterwards by the fall-through below.
    const auto closeLimits = [&](int atDepth) {
        while (!pending.isEmpty() && pending.last().Depth == atDepth) {
            while (!out.isEmpty() && out.last().Kind == TToken::Space)
                out.removeLast();
            out.push_back({TToken::Raw, QStringLiteral(" LIMIT ") + pending.last().Count});
            pending.removeLast();
        }
    };
    // Example: SELECT TOP 5 * FROM t ORDER BY a becomes SELECT * FROM t ORDER BY a LIMIT 5, and in
    // x IN (SELECT TOP 1 id FROM u) the LIMIT 1 lands just before the ')'.
    for (int i = 0; i < tokens.size(); ++i) {
        const TToken& t = tokens[i];
        if (IsPunct(t, '(')) {
            ++depth;
        } else if (IsPunct(t, ')')) {
            // Limits close before depth drops, since they were recorded at the depth inside the
            // parentheses.
            closeLimits(depth);
            --depth;
        } else if (IsWord(t, "SELECT")) {
            out.push_back(t);
            int j = NextSolid(tokens, i + 1);
            // DISTINCTROW is written as DISTINCT. Moving i to the modifier skips the blanks after
            // SELECT; the Raw text brings its own leading blank.
            if (j < tokens.size() && (IsWord(tokens[j], "DISTINCT") || IsWord(tokens[j], "DISTINCTROW"))) {
                out.push_back({TToken::Raw, QStringLiteral(" DISTINCT")});
                i = j;
                j = NextSolid(tokens, j + 1);
            }
            // TOP is taken only before a plain number; otherwise i stays put and TOP with what
            // follows is copied unchanged.
            if (j < tokens.size() && IsWord(tokens[j], "TOP")) {
                const int k = NextSolid(tokens, j + 1);
                if (k < tokens.size() && tokens[k].Kind == TToken::Number) {
                    pending.push_back({depth, tokens[k].Value});
                    i = k;
                }
            }
            continue;
        }
        out.push_back(t);
    }
    // The outermost select's LIMIT goes at the very end of the statement.
    closeLimits(0);
    tokens = out;
}

} // namespace

// Builds the SQL that WeekOfYearFromFirstJanuary computes, with date pasted in as text;
// MAKEDATE(YEAR(d), 1) is 1 January of the date's year. DAYOFWEEK counts 1 for Sunday, so minus 1
// gives days since the Sunday on or before 1 January; WEEKDAY counts 0 for Monday and serves any
// other firstDayOfWeek.
QString WeekOfYearFromFirstJanuaryMySQL(const QString& date, int firstDayOfWeek)
{
    // Days since the first weekday of the week holding 1 January, counted from that day.
    const QString jan1 = QStringLiteral("MAKEDATE(YEAR(%1), 1)").arg(date);
    const QString offset = firstDayOfWeek == 1 ? QStringLiteral("(DAYOFWEEK(%1) - 1)").arg(jan1)
                                               : QStringLiteral("WEEKDAY(%1)").arg(jan1);
    // Example: with 1 January a Wednesday and weeks from Sunday, the offset is 3, and day 5 of the
    // year gives FLOOR((5 - 1 + 3) / 7) + 1 = 2.
    return QStringLiteral("(FLOOR((DAYOFYEAR(%1) - 1 + %2) / 7) + 1)").arg(date, offset);
}

namespace {

// The Access functions that MySQL names differently.
bool RewriteFunctionsMySQL(TTokens& tokens, QString& error)
{
    // Only a Word followed, after blanks, by '(' is taken as a function call, so a column named
    // DateValue keeps its name.
    for (int i = 0; i < tokens.size(); ++i) {
        TToken& t = tokens[i];
        if (t.Kind != TToken::Word)
            continue;
        const int open = NextSolid(tokens, i + 1);
        if (open >= tokens.size() || !IsPunct(tokens[open], '('))
            continue;
        // DateValue and TimeValue are renamed in place; their arguments stay as tokens.
        if (IsWord(t, "DateValue")) {
            t.Value = QStringLiteral("DATE");
        } else if (IsWord(t, "TimeValue")) {
            t.Value = QStringLiteral("TIME");
        } else if (IsWord(t, "DATEPART")) {
            // DATEPART(interval, date[, firstDay]) is replaced, from its name through its ')', by
            // one Raw expression. The interval must be a single text value, compared without case;
            // the date is written out in MySQL form.
            const int close = MatchingParen(tokens, open);
            if (close < 0) {
                error = QStringLiteral("Unbalanced parentheses in DATEPART");
                return false;
            }
            QVector<TTokens> args = SplitArgs(tokens, open + 1, close);
            for (TTokens& a : args)
                Trim(a);
            if (args.size() < 2 || args[0].size() != 1 || args[0][0].Kind != TToken::Text) {
                error = QStringLiteral("DATEPART needs an interval and a date");
                return false;
            }
            const QString interval = args[0][0].Value.toLower();
            const QString date = Emit(args[1], TSqlEngine::MySQL);
            // firstDay defaults to 1 (Sunday); a third argument that is not a plain integer reads
            // as 0 and, like 0, counts as Sunday for ww. The other intervals ignore it, so w
            // always maps to DAYOFWEEK.
            const int firstDay = args.size() > 2 ? Emit(args[2], TSqlEngine::MySQL).toInt() : 1;
            QString expr;
            // Example: DATEPART('m', [Day]) becomes MONTH(`Day`).
            if (interval == QLatin1String("ww"))
                expr = WeekOfYearFromFirstJanuaryMySQL(date, firstDay == 0 ? 1 : firstDay);
            else if (interval == QLatin1String("yyyy"))
                expr = QStringLiteral("YEAR(%1)").arg(date);
            else if (interval == QLatin1String("q"))
                expr = QStringLiteral("QUARTER(%1)").arg(date);
            else if (interval == QLatin1String("m"))
                expr = QStringLiteral("MONTH(%1)").arg(date);
            else if (interval == QLatin1String("y"))
                expr = QStringLiteral("DAYOFYEAR(%1)").arg(date);
            else if (interval == QLatin1String("d"))
                expr = QStringLiteral("DAYOFMONTH(%1)").arg(date);
            else if (interval == QLatin1String("w"))
                expr = QStringLiteral("DAYOFWEEK(%1)").arg(date);
            else if (interval == QLatin1String("h"))
                expr = QStringLiteral("HOUR(%1)").arg(date);
            else if (interval == QLatin1String("n"))
                expr = QStringLiteral("MINUTE(%1)").arg(date);
            else if (interval == QLatin1String("s"))
                expr = QStringLiteral("SECOND(%1)").arg(date);
            else {
                error = QStringLiteral("Unknown DATEPART interval ") + interval;
                return false;
            }
            // The loop resumes after the inserted Raw token, so tokens of the replaced call are
            // not visited again.
            tokens.remove(i, close - i + 1);
            tokens.insert(i, {TToken::Raw, expr});
        }
    }
    return true;
}

// MySQL refuses a sub-select on the table that an UPDATE or DELETE changes, and a LIMIT in a
// sub-select after IN; a derived table is read completely first, which MySQL accepts.
// allSubSelects: wrap every sub-select, else only those with a LIMIT.
void WrapSubSelectsMySQL(TTokens& tokens, bool allSubSelects)
{
    // count numbers the derived-table aliases zep_sub1, zep_sub2 and so on within the statement,
    // since MySQL needs a name for each derived table.
    int count = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        if (!IsPunct(tokens[i], '('))
            continue;
        const int j = NextSolid(tokens, i + 1);
        if (j >= tokens.size() || !IsWord(tokens[j], "SELECT"))
            continue;
        const int close = MatchingParen(tokens, i);
        // Without a matching ')' the rest of the statement is left as it is.
        if (close < 0)
            return;
        // The inner text is emitted so the LIMIT test can see the Raw text TopToLimit wrote, which
        // always has a blank on each side.
        const QString inner = Emit(tokens, TSqlEngine::MySQL, i + 1, close);
        if (!allSubSelects && !inner.contains(QLatin1String(" LIMIT ")))
            continue;
        // One arg() call: a second one would also fill a "%2" of the statement's own text.
        const QString wrapped = QStringLiteral("(SELECT * FROM (%1) AS zep_sub%2)").arg(inner, QString::number(++count));
        // Example: DELETE FROM t WHERE id IN (SELECT id FROM t) gets IN (SELECT * FROM (SELECT id
        // FROM t) AS zep_sub1); the loop then goes on after the new Raw token, so sub-selects
        // inside it are not wrapped again.
        tokens.remove(i, close - i + 1);
        tokens.insert(i, {TToken::Raw, wrapped});
    }
}

// Sql is the translated definition; Name is the column's bare name, empty for a table constraint;
// Counter marks COUNTER or AUTOINCREMENT and PrimaryKey any key the definition declared, which
// ALTER TABLE uses to choose a SQLite rebuild.
struct TColumnDef {
    QString Sql;
    QString Name;
    bool Counter = false;
    bool PrimaryKey = false;
};

// Translates one Jet column definition ("CardNumber TEXT(8) CONSTRAINT CardNumber PRIMARY KEY").
bool TranslateColumnDef(TTokens def, TSqlEngine engine, TColumnDef& result, QString& error)
{
    // def is a copy of one comma-separated part, so trimming it and dropping the leading COLUMN of
    // ADD COLUMN change only this copy.
    Trim(def);
    if (!def.isEmpty() && IsWord(def[0], "COLUMN")) {
        def.removeFirst();
        Trim(def);
    }
    if (def.isEmpty()) { // also "ADD COLUMN" with nothing after it
        error = QStringLiteral("Empty column definition");
        return false;
    }
    static const char* tableConstraints[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "KEY", "INDEX", "CHECK"};
    // A table-level constraint is passed through as written, apart from name quoting, and leaves
    // Name empty.
    for (const char* word : tableConstraints) {
        if (IsWord(def[0], word)) {
            result.Sql = Emit(def, engine);
            return true;
        }
    }
    // Name keeps the bare text, without brackets, for the rebuild steps; name is the quoted form
    // used in the SQL.
    result.Name = def[0].Value;
    const QString name = EmitToken(def[0], engine);
    int i = NextSolid(def, 1);
    if (i >= def.size()) {
        error = QStringLiteral("Column ") + result.Name + QStringLiteral(" has no type");
        return false;
    }
    // A type is a name: anything else (a text value, a bracketed name) would go out as it stands.
    if (def[i].Kind != TToken::Word) {
        error = QStringLiteral("Column ") + result.Name + QStringLiteral(" has no valid type");
        return false;
    }
    // The type is compared in upper case, so text(8) matches TEXT; a size in parentheses is kept
    // as its emitted text, such as 8 or 10,2.
    const QString type = def[i].Value.toUpper();
    QString size;
    ++i;
    const int open = NextSolid(def, i);
    if (open < def.size() && IsPunct(def[open], '(')) {
        const int close = MatchingParen(def, open);
        if (close < 0) {
            error = QStringLiteral("Unbalanced parentheses in column ") + result.Name;
            return false;
        }
        size = Emit(def, engine, open + 1, close).trimmed();
        i = close + 1;
    }
    // The rest: constraints, with any primary key taken out (placed by us below).
    TTokens rest;
    // Each position looks ahead past blanks, so a blank before CONSTRAINT name PRIMARY KEY or
    // before PRIMARY KEY is dropped with it; everything else, such as NOT NULL, is kept in order.
    for (int k = i; k < def.size(); ++k) {
        const int a = NextSolid(def, k);
        if (a < def.size() && IsWord(def[a], "CONSTRAINT")) {
            const int nameAt = NextSolid(def, a + 1);
            const int primary = NextSolid(def, nameAt + 1);
            const int key = NextSolid(def, primary + 1);
            if (key < def.size() && IsWord(def[primary], "PRIMARY") && IsWord(def[key], "KEY")) {
                result.PrimaryKey = true;
                k = key;
                continue;
            }
        }
        if (a < def.size() && IsWord(def[a], "PRIMARY")) {
            const int key = NextSolid(def, a + 1);
            if (key < def.size() && IsWord(def[key], "KEY")) {
                result.PrimaryKey = true;
                k = key;
                continue;
            }
        }
        rest.push_back(def[k]);
    }
    Trim(rest);
    const QString restSql = rest.isEmpty() ? QString() : QLatin1Char(' ') + Emit(rest, engine);
    const bool mysql = engine == TSqlEngine::MySQL;

    // A counter is always the key; any size given is ignored, and the kept constraints follow the
    // key clause.
    if (type == QLatin1String("COUNTER") || type == QLatin1String("AUTOINCREMENT")) {
        result.Counter = true;
        result.PrimaryKey = true;
        result.Sql = name + (mysql ? QStringLiteral(" INT NOT NULL AUTO_INCREMENT PRIMARY KEY")
                                   : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")) + restSql;
        return true;
    }
    // Jet type names and their equivalents; "%1" is the width (text of the given size).
    struct TTypeMap {
        // Names are matched exactly against the upper-cased type; Text marks the types that get
        // COLLATE NOCASE in SQLite.
        QStringList Names;
        const char* SQLite;
        const char* MySQL;
        bool Text;
    };
    static const TTypeMap types[] = {
        {{"TEXT", "VARCHAR", "CHAR", "STRING"}, "TEXT(%1)", "VARCHAR(%1)", true},
        {{"MEMO", "LONGTEXT"}, "TEXT", "LONGTEXT", true},
        {{"INTEGER", "INT", "LONG"}, "INTEGER", "INT", false},
        {{"BYTE", "TINYINT"}, "INTEGER", "TINYINT UNSIGNED", false},
        {{"SHORT", "SMALLINT"}, "INTEGER", "SMALLINT", false},
        {{"BIT", "YESNO", "LOGICAL"}, "INTEGER", "TINYINT", false},
        {{"DATETIME", "DATE", "TIME"}, "DATETIME", "DATETIME", false},
        {{"DOUBLE", "FLOAT", "SINGLE", "REAL", "CURRENCY"}, "REAL", "DOUBLE", false},
    };
    // A type missing from the table stays as written in upper case with its size, so decimal(10,2)
    // becomes DECIMAL(10,2), and is not treated as text.
    QString mapped = type + (size.isEmpty() ? QString() : QLatin1Char('(') + size + QLatin1Char(')'));
    bool text = false;
    for (const TTypeMap& map : types) {
        if (!map.Names.contains(type))
            continue;
        text = map.Text;
        mapped = QString::fromLatin1(mysql ? map.MySQL : map.SQLite);
        // Only TEXT has a width: without a size MySQL gets VARCHAR(255) and SQLite plain TEXT.
        // Example: CardNumber TEXT(8) CONSTRAINT CardNumber PRIMARY KEY becomes CardNumber TEXT(8)
        // COLLATE NOCASE PRIMARY KEY for SQLite and CardNumber VARCHAR(8) PRIMARY KEY for MySQL.
        if (mapped.contains(QLatin1String("%1"))) {
            if (!size.isEmpty())
                mapped = mapped.arg(size);
            else
                mapped = mysql ? mapped.arg(QStringLiteral("255")) : mapped.left(mapped.indexOf(QLatin1Char('(')));
        }
        break;
    }
    // Access compares text without regard to case, and the event path relies on it
    // (card numbers arrive in both cases). MySQL gets it from the table's collation.
    if (text && !mysql)
        mapped += QStringLiteral(" COLLATE NOCASE");
    // The order is name, type, COLLATE, PRIMARY KEY, then the kept constraints with one leading
    // blank.
    result.Sql = name + QLatin1Char(' ') + mapped + (result.PrimaryKey ? QStringLiteral(" PRIMARY KEY") : QString())
        + restSql;
    return true;
}

// Rebuilds the column list from translated definitions joined by ", " and keeps the text before
// '(' and after ')' as emitted; a failing definition fails the whole statement with its error.
// MySQL tables get InnoDB with the case-insensitive utf8mb4_general_ci collation, which gives text
// comparisons the behaviour SQLite gets from COLLATE NOCASE.
bool TranslateCreateTable(const TTokens& tokens, int nameAt, TSqlEngine engine, TSqlTranslation& out)
{
    const int open = NextSolid(tokens, nameAt + 1);
    if (open >= tokens.size() || !IsPunct(tokens[open], '(')) {
        out.Error = QStringLiteral("CREATE TABLE without a column list");
        return false;
    }
    const int close = MatchingParen(tokens, open);
    if (close < 0) {
        out.Error = QStringLiteral("Unbalanced parentheses in CREATE TABLE");
        return false;
    }
    QStringList defs;
    for (const TTokens& def : SplitArgs(tokens, open + 1, close)) {
        TColumnDef column;
        if (!TranslateColumnDef(def, engine, column, out.Error))
            return false;
        defs << column.Sql;
    }
    QString sql = Emit(tokens, engine, 0, open) + QLatin1Char('(') + defs.join(QStringLiteral(", ")) + QLatin1Char(')')
        + Emit(tokens, engine, close + 1).trimmed();
    if (engine == TSqlEngine::MySQL)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci");
    out.Steps.push_back({TSqlStep::TKind::Sql, sql, {}, {}, {}});
    return true;
}

bool TranslateAlterTable(const TTokens& tokens, int nameAt, TSqlEngine engine, TSqlTranslation& out)
{
    // Rebuild steps carry the bare table name, while head carries the quoted one for SQL text.
    const QString table = tokens[nameAt].Value;
    const QString head = QStringLiteral("ALTER TABLE ") + EmitToken(tokens[nameAt], engine) + QLatin1Char(' ');
    const bool mysql = engine == TSqlEngine::MySQL;
    int verb = NextSolid(tokens, nameAt + 1);
    if (verb >= tokens.size()) {
        out.Error = QStringLiteral("ALTER TABLE without an action");
        return false;
    }
    // MySQL takes every added column in one ALTER TABLE; SQLite gets one statement per column, and
    // a key column becomes an AddKeyColumn step instead.
    if (IsWord(tokens[verb], "ADD")) {
        QStringList mysqlParts;
        for (const TTokens& def : SplitArgs(tokens, verb + 1, int(tokens.size()))) {
            TColumnDef column;
            if (!TranslateColumnDef(def, engine, column, out.Error))
                return false;
            if (mysql)
                mysqlParts << QStringLiteral("ADD COLUMN ") + column.Sql;
            else if (column.PrimaryKey)
                out.Steps.push_back({TSqlStep::TKind::AddKeyColumn, {}, table, column.Name, column.Sql});
            else
                out.Steps.push_back({TSqlStep::TKind::Sql, head + QStringLiteral("ADD COLUMN ") + column.Sql, {}, {}, {}});
        }
        if (mysql)
            out.Steps.push_back({TSqlStep::TKind::Sql, head + mysqlParts.join(QStringLiteral(", ")), {}, {}, {}});
        return true;
    }
    // Everything after ALTER, with an optional COLUMN, is read as one column definition; nothing
    // after it gives the Empty column definition error.
    if (IsWord(tokens[verb], "ALTER")) {
        int at = NextSolid(tokens, verb + 1);
        TTokens def = tokens.mid(at);
        TColumnDef column;
        if (!TranslateColumnDef(def, engine, column, out.Error))
            return false;
        if (mysql)
            out.Steps.push_back({TSqlStep::TKind::Sql, head + QStringLiteral("MODIFY COLUMN ") + column.Sql, {}, {}, {}});
        else
            out.Steps.push_back({TSqlStep::TKind::ReplaceColumn, {}, table, column.Name, column.Sql});
        return true;
    }
    // DROP CONSTRAINT passes through whole for MySQL and is refused for SQLite; otherwise DROP,
    // with an optional COLUMN, takes the next token as the column name.
    if (IsWord(tokens[verb], "DROP")) {
        int what = NextSolid(tokens, verb + 1);
        if (what < tokens.size() && IsWord(tokens[what], "CONSTRAINT")) {
            if (mysql) {
                out.Steps.push_back({TSqlStep::TKind::Sql, Emit(tokens, engine).trimmed(), {}, {}, {}});
                return true;
            }
            out.Error = QStringLiteral("A constraint cannot be dropped on its own in this database");
            return false;
        }
        if (what < tokens.size() && IsWord(tokens[what], "COLUMN"))
            what = NextSolid(tokens, what + 1);
        if (what >= tokens.size()) {
            out.Error = QStringLiteral("DROP without a column name");
            return false;
        }
        if (mysql)
            out.Steps.push_back({TSqlStep::TKind::Sql, head + QStringLiteral("DROP COLUMN ") + EmitToken(tokens[what], engine), {}, {}, {}});
        else
            out.Steps.push_back({TSqlStep::TKind::DropColumn, {}, table, tokens[what].Value, {}});
        return true;
    }
    // Any other action goes out as the whole statement, emitted.
    out.Steps.push_back({TSqlStep::TKind::Sql, Emit(tokens, engine).trimmed(), {}, {}, {}});
    return true;
}

} // namespace

// Works on characters, not tokens: inside a quote or a bracketed name only the closing character
// counts, so commas and parentheses there are kept. Parts are trimmed; an empty part between two
// commas stays as an empty string, while a trailing comma adds nothing.
QStringList SplitTopLevel(const QString& text)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString current;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

int WeekOfYearFromFirstJanuary(const QDate& date, int firstDayOfWeek)
{
    // For a Sunday start, dayOfWeek % 7 gives 0 for Sunday through 6 for Saturday, the days since
    // the Sunday on or before 1 January; any firstDayOfWeek other than 1 counts from Monday.
    const QDate jan1(date.year(), 1, 1);
    // dayOfWeek: 1 = Monday ... 7 = Sunday.
    const int offset = firstDayOfWeek == 1 ? jan1.dayOfWeek() % 7 : jan1.dayOfWeek() - 1;
    // Example: with 1 January a Wednesday and weeks from Sunday, the offset is 3, and day 5 of the
    // year gives (5 - 1 + 3) / 7 + 1 = 2, as the MySQL form does.
    return (date.dayOfYear() - 1 + offset) / 7 + 1;
}

TSqlTranslation TranslateSql(const QString& sql, TSqlEngine engine)
{
    // The result holds either the steps for one statement or an Error with no steps.
    TSqlTranslation out;
    TTokens tokens;
    if (!Tokenize(sql, engine, tokens, out.Error))
        return out;
    // One statement per call: text after a ';' is refused, not run.
    for (int i = 0; i < tokens.size(); ++i) {
        // A ';' inside a text value belongs to that token and does not end the statement; trailing
        // blanks and further ';' are allowed and dropped.
        if (IsPunct(tokens[i], ';')) {
            for (int j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j].Kind != TToken::Space && !IsPunct(tokens[j], ';')) {
                    out.Error = QStringLiteral("Only one statement can be run at a time");
                    return out;
                }
            }
            tokens.resize(i);
            break;
        }
    }
    Trim(tokens);
    if (tokens.isEmpty()) {
        out.Error = QStringLiteral("Empty statement");
        return out;
    }
    const TToken first = tokens[0]; // a copy: the token list is rebuilt below
    const bool mysql = engine == TSqlEngine::MySQL;
    // CREATE or ALTER followed by TABLE goes to the table translators; CREATE INDEX and the like
    // take the general path below.
    if (IsWord(first, "CREATE") || IsWord(first, "ALTER")) {
        const int what = NextSolid(tokens, 1);
        if (what < tokens.size() && IsWord(tokens[what], "TABLE")) {
            const int nameAt = NextSolid(tokens, what + 1);
            if (nameAt >= tokens.size()) {
                out.Error = QStringLiteral("Table name missing");
                return out;
            }
            const bool ok = IsWord(first, "CREATE") ? TranslateCreateTable(tokens, nameAt, engine, out)
                                                    : TranslateAlterTable(tokens, nameAt, engine, out);
            // A translator may have pushed steps for earlier columns before a later one failed, so
            // they are cleared to keep Error and Steps exclusive.
            if (!ok)
                out.Steps.clear();
            return out;
        }
    }
    if (IsWord(first, "DELETE")) {
        // In DELETE * FROM t the star becomes a blank and the tokens between DELETE and it are
        // removed, leaving DELETE, blanks and FROM.
        const int star = NextSolid(tokens, 1);
        if (star < tokens.size() && IsPunct(tokens[star], '*')) {
            tokens[star] = {TToken::Space, QStringLiteral(" ")};
            tokens.remove(1, star - 1);
        }
    }
    out.IsSelect = IsWord(first, "SELECT");
    // TopToLimit runs first because WrapSubSelectsMySQL finds limited sub-selects by the text it
    // writes; the function rewrite runs before wrapping because a wrapped sub-select becomes Raw
    // text that no later pass can match.
    TopToLimit(tokens);
    if (mysql) {
        if (!RewriteFunctionsMySQL(tokens, out.Error))
            return out;
        // UPDATE and DELETE wrap every sub-select; other statements wrap only those with a LIMIT.
        WrapSubSelectsMySQL(tokens, IsWord(first, "UPDATE") || IsWord(first, "DELETE"));
    } else {
        // Only Word tokens match, so 'TRUE' as a text value is kept.
        for (TToken& t : tokens) {
            if (IsWord(t, "TRUE"))
                t = {TToken::Raw, QStringLiteral("1")};
            else if (IsWord(t, "FALSE"))
                t = {TToken::Raw, QStringLiteral("0")};
        }
    }
    out.Steps.push_back({TSqlStep::TKind::Sql, Emit(tokens, engine), {}, {}, {}});
    return out;
}
