#include "services/postgres_dialect.h"

#include "services/database_service.h"
#include "services/store_connection.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { Space, Word, Number, Text, Quoted, Param, Punct };

struct Token
{
    Kind kind;
    QString text;
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Splits a statement into words, numbers, quoted texts and identifiers (kept whole, quotes
// included), placeholders, punctuation and runs of space (comments among them).
QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            tokens.append({Kind::Space, sql.mid(start, i - start)});
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
            tokens.append({Kind::Space, sql.mid(start, i - start)});
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
            tokens.append({Kind::Space, sql.mid(start, i - start)});
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            // A doubled quote inside stands for itself.
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.append({c == u'\'' ? Kind::Text : Kind::Quoted, sql.mid(start, i - start)});
        } else if (c == u'[') {
            const qsizetype end = sql.indexOf(u']', i + 1);
            i = end < 0 ? n : end + 1;
            tokens.append({Kind::Quoted, sql.mid(start, i - start)});
        } else if (c == u'$' && i + 1 < n && sql.at(i + 1).isDigit()) {
            // Already PostgreSQL's own placeholder.
            ++i;
            while (i < n && sql.at(i).isDigit())
                ++i;
            tokens.append({Kind::Word, sql.mid(start, i - start)});
        } else if (c == u'$') {
            // A dollar-quoted body ($$ … $$ or $tag$ … $tag$) is PostgreSQL's own: kept whole.
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql.at(j)) && sql.at(j) != u'$')
                ++j;
            if (j < n && sql.at(j) == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
                tokens.append({Kind::Text, sql.mid(start, i - start)});
            } else {
                ++i;
                tokens.append({Kind::Punct, sql.mid(start, 1)});
            }
        } else if (c == u'?') {
            ++i;
            while (i < n && sql.at(i).isDigit())
                ++i;
            tokens.append({Kind::Param, sql.mid(start, i - start)});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            tokens.append({Kind::Word, sql.mid(start, i - start)});
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql.at(i + 1).isDigit())) {
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'.'))
                ++i;
            tokens.append({Kind::Number, sql.mid(start, i - start)});
        } else {
            static const QStringList pairs{u"=="_s, u"!="_s, u"<>"_s, u"<="_s, u">="_s, u"||"_s, u"::"_s};
            const QString two = sql.mid(i, 2);
            if (pairs.contains(two)) {
                i += 2;
                tokens.append({Kind::Punct, two});
            } else {
                ++i;
                tokens.append({Kind::Punct, QString(c)});
            }
        }
    }
    return tokens;
}

bool isWord(const Token &t, QStringView word)
{
    return t.kind == Kind::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &t, QStringView p)
{
    return t.kind == Kind::Punct && t.text == p;
}

struct TableInfo
{
    QStringList key;
    bool hasId = false;
};

// The tables of the current schema, read from a fresh SQLite schema made in memory by the code
// that makes a store: the keys never drift from the schema.
const QHash<QString, TableInfo> &tableInfo()
{
    static const QHash<QString, TableInfo> info = [] {
        QHash<QString, TableInfo> made;
        StoreConnection db(u":memory:"_s);
        DatabaseService::instance().createSchema(db);
        DatabaseService::instance().completeSchema(db);
        const Rows tables = db.rawQuery(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
        for (const Row &table : tables) {
            const QString name = table.toText(u"name"_s);
            TableInfo t;
            QMap<qint64, QString> key;
            for (const Row &column : db.rawQuery(u"SELECT name, pk FROM pragma_table_info(?)"_s, {name})) {
                const QString columnName = column.toText(u"name"_s);
                if (columnName == u"id")
                    t.hasId = true;
                if (const qint64 pk = column.value(u"pk"_s).toLongLong(); pk > 0)
                    key.insert(pk, columnName);
            }
            t.key = key.values();
            made.insert(name, t);
        }
        return made;
    }();
    return info;
}

class Translator
{
public:
    explicit Translator(const QString &sql) : tokens_(tokenize(sql)) { findUnnamedSubqueries(); }

    QString run()
    {
        QString conflict;
        qsizetype from = 0;
        qsizetype to = tokens_.size();
        // A trailing semicolon stays last.
        QString tail;
        qsizetype last = to - 1;
        while (last >= 0 && tokens_.at(last).kind == Kind::Space)
            --last;
        if (last >= 0 && isPunct(tokens_.at(last), u";")) {
            for (qsizetype k = last; k < to; ++k)
                tail += tokens_.at(k).text;
            to = last;
        }
        QString head;
        const qsizetype insert = next(from, to);
        if (insert < to && isWord(tokens_.at(insert), u"INSERT")) {
            const qsizetype orWord = next(insert + 1, to);
            const qsizetype verb = next(orWord + 1, to);
            if (orWord < to && isWord(tokens_.at(orWord), u"OR") && verb < to) {
                if (isWord(tokens_.at(verb), u"IGNORE")) {
                    conflict = u" ON CONFLICT DO NOTHING"_s;
                } else if (isWord(tokens_.at(verb), u"REPLACE")) {
                    conflict = replaceClause(verb + 1, to);
                }
                if (!conflict.isEmpty()) {
                    head = spell(from, insert) + tokens_.at(insert).text;
                    from = verb + 1;
                }
            }
        } else if (insert < to && isWord(tokens_.at(insert), u"REPLACE")) {
            conflict = replaceClause(insert + 1, to);
            if (!conflict.isEmpty()) {
                head = spell(from, insert) + u"INSERT"_s;
                from = insert + 1;
            }
        }
        if (conflict.isEmpty())
            return spell(from, to) + tail;
        // The conflict clause goes before a RETURNING clause of the statement.
        qsizetype returning = to;
        int depth = 0;
        for (qsizetype k = from; k < to; ++k) {
            const Token &t = tokens_.at(k);
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")"))
                --depth;
            else if (depth == 0 && isWord(t, u"RETURNING")) {
                returning = k;
                break;
            }
        }
        qsizetype body = returning;
        while (body > from && tokens_.at(body - 1).kind == Kind::Space)
            --body;
        return head + spell(from, body) + conflict + spell(body, to) + tail;
    }

private:
    // PostgreSQL 15 wants a name for each subquery in FROM, SQLite does not.
    void findUnnamedSubqueries()
    {
        static const QStringList clauses{u"WHERE"_s,  u"GROUP"_s,     u"ORDER"_s, u"UNION"_s, u"JOIN"_s,  u"ON"_s,
                                         u"LIMIT"_s,  u"HAVING"_s,    u"CROSS"_s, u"LEFT"_s,  u"INNER"_s, u"NATURAL"_s,
                                         u"EXCEPT"_s, u"INTERSECT"_s, u"USING"_s, u"WINDOW"_s};
        const qsizetype n = tokens_.size();
        for (qsizetype k = 0; k < n; ++k) {
            if (!isWord(tokens_.at(k), u"FROM") && !isWord(tokens_.at(k), u"JOIN"))
                continue;
            const qsizetype open = next(k + 1, n);
            if (open >= n || !isPunct(tokens_.at(open), u"("))
                continue;
            const qsizetype first = next(open + 1, n);
            if (first >= n || !(isWord(tokens_.at(first), u"SELECT") || isWord(tokens_.at(first), u"WITH")))
                continue;
            const qsizetype close = closing(open, n);
            const qsizetype after = next(close + 1, n);
            const bool named = after < n && tokens_.at(after).kind == Kind::Word &&
                               !clauses.contains(tokens_.at(after).text.toUpper());
            const bool quotedName = after < n && tokens_.at(after).kind == Kind::Quoted;
            if (close < n && !named && !quotedName)
                unnamed_.insert(close);
        }
    }

    // "CROSS JOIN t ON …" is an inner join in SQLite; PostgreSQL's CROSS JOIN takes no ON.
    bool crossJoinWithOn(qsizetype cross, qsizetype to) const
    {
        static const QStringList ends{u"JOIN"_s,  u"WHERE"_s, u"GROUP"_s, u"ORDER"_s,
                                      u"UNION"_s, u"LIMIT"_s, u"HAVING"_s};
        const qsizetype join = next(cross + 1, to);
        if (join >= to || !isWord(tokens_.at(join), u"JOIN"))
            return false;
        int depth = 0;
        for (qsizetype k = join + 1; k < to; ++k) {
            const Token &t = tokens_.at(k);
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")") && --depth < 0)
                return false;
            else if (depth == 0 && isWord(t, u"ON"))
                return true;
            else if (depth == 0 && t.kind == Kind::Word && ends.contains(t.text.toUpper()))
                return false;
        }
        return false;
    }

    // The first token from `i` that is not space, or `to`.
    qsizetype next(qsizetype i, qsizetype to) const
    {
        while (i < to && tokens_.at(i).kind == Kind::Space)
            ++i;
        return i;
    }

    // The closing parenthesis of the one at `open`, or `to`.
    qsizetype closing(qsizetype open, qsizetype to) const
    {
        int depth = 0;
        for (qsizetype k = open; k < to; ++k) {
            if (isPunct(tokens_.at(k), u"("))
                ++depth;
            else if (isPunct(tokens_.at(k), u")") && --depth == 0)
                return k;
        }
        return to;
    }

    // The ranges of the arguments between the parentheses at open and close.
    QList<std::pair<qsizetype, qsizetype>> arguments(qsizetype open, qsizetype close) const
    {
        QList<std::pair<qsizetype, qsizetype>> args;
        int depth = 0;
        qsizetype start = open + 1;
        for (qsizetype k = open + 1; k < close; ++k) {
            const Token &t = tokens_.at(k);
            if (isPunct(t, u"("))
                ++depth;
            else if (isPunct(t, u")"))
                --depth;
            else if (depth == 0 && isPunct(t, u",")) {
                args.append({start, k});
                start = k + 1;
            }
        }
        if (next(start, close) < close || !args.isEmpty())
            args.append({start, close});
        return args;
    }

    // "INTO t (a, b, c) …" of an INSERT OR REPLACE: the upsert on t's key.
    QString replaceClause(qsizetype from, qsizetype to) const
    {
        const qsizetype into = next(from, to);
        if (into >= to || !isWord(tokens_.at(into), u"INTO"))
            return {};
        const qsizetype table = next(into + 1, to);
        if (table >= to || tokens_.at(table).kind != Kind::Word)
            return {};
        const QStringList key = PostgresDialect::tableKey(tokens_.at(table).text);
        if (key.isEmpty())
            return {};
        const qsizetype open = next(table + 1, to);
        if (open >= to || !isPunct(tokens_.at(open), u"("))
            return {};
        QStringList sets;
        for (const auto &[start, end] : arguments(open, closing(open, to))) {
            const QString column = spell(start, end).trimmed();
            if (!key.contains(column, Qt::CaseInsensitive))
                sets.append(column + u" = EXCLUDED."_s + column);
        }
        const QString target = u" ON CONFLICT ("_s + key.join(u", "_s) + u')';
        if (sets.isEmpty())
            return target + u" DO NOTHING"_s;
        return target + u" DO UPDATE SET "_s + sets.join(u", "_s);
    }

    QString spellArgs(const QList<std::pair<qsizetype, qsizetype>> &args) const
    {
        QStringList parts;
        for (const auto &[start, end] : args)
            parts.append(spell(start, end));
        return parts.join(u',');
    }

    // A function call at `name` whose parenthesis opens at `open`: its PostgreSQL spelling, or
    // an empty text when it is the same on both.
    QString call(qsizetype name, qsizetype open, qsizetype close) const
    {
        const QString fn = tokens_.at(name).text.toLower();
        const auto args = arguments(open, close);
        if (fn == u"json_each" && args.size() == 1)
            return u"json_array_elements_text(CAST("_s + spellArgs(args).trimmed() +
                   u" AS JSON)) AS json_each(value)"_s;
        if (fn == u"ifnull")
            return u"COALESCE("_s + spellArgs(args) + u')';
        if ((fn == u"max" || fn == u"min") && args.size() >= 2)
            return (fn == u"max" ? u"GREATEST("_s : u"LEAST("_s) + spellArgs(args) + u')';
        if (fn == u"date" || fn == u"datetime" || fn == u"julianday" || fn == u"strftime")
            return u"qv_"_s + fn + u'(' + spellArgs(args) + u')';
        if (fn == u"group_concat" && !args.isEmpty()) {
            // string_agg takes texts and always a separator; SQLite's default is a comma.
            auto [start, end] = args.first();
            QString distinct;
            const qsizetype first = next(start, end);
            if (first < end && isWord(tokens_.at(first), u"DISTINCT")) {
                distinct = u"DISTINCT "_s;
                start = first + 1;
            }
            const QString value = spell(start, end).trimmed();
            const QString separator = args.size() > 1 ? spell(args.at(1).first, args.at(1).second).trimmed() : u"','"_s;
            return u"string_agg("_s + distinct + u"CAST("_s + value + u" AS TEXT), "_s + separator + u')';
        }
        if (fn == u"cast") {
            // CAST(x AS INTEGER) and AS REAL: PostgreSQL's names of the types.
            int depth = 0;
            for (qsizetype k = open + 1; k < close; ++k) {
                const Token &t = tokens_.at(k);
                if (isPunct(t, u"("))
                    ++depth;
                else if (isPunct(t, u")"))
                    --depth;
                else if (depth == 0 && isWord(t, u"AS")) {
                    const qsizetype type = next(k + 1, close);
                    if (type >= close)
                        break;
                    QString pgType;
                    if (isWord(tokens_.at(type), u"INTEGER"))
                        pgType = u"BIGINT"_s;
                    else if (isWord(tokens_.at(type), u"REAL"))
                        pgType = u"DOUBLE PRECISION"_s;
                    if (pgType.isEmpty())
                        break;
                    return tokens_.at(name).text + u'(' + spell(open + 1, type) + pgType + spell(type + 1, close) +
                           u')';
                }
            }
        }
        return {};
    }

    QString spell(qsizetype from, qsizetype to) const
    {
        QString out;
        for (qsizetype k = from; k < to; ++k) {
            const Token &t = tokens_.at(k);
            switch (t.kind) {
            case Kind::Param: {
                const int number = t.text.size() > 1 ? t.text.mid(1).toInt() : ++params_;
                params_ = std::max(params_, number);
                out += u'$' + QString::number(number);
                break;
            }
            case Kind::Word: {
                const qsizetype after = next(k + 1, to);
                if (after < to && isPunct(tokens_.at(after), u"(")) {
                    const qsizetype close = closing(after, to);
                    // Placeholders are numbered in the order they are written, so the
                    // arguments are emitted in place, once.
                    const int before = params_;
                    const QString spelled = call(k, after, close);
                    if (!spelled.isEmpty()) {
                        out += spelled;
                        k = close;
                        break;
                    }
                    params_ = before;
                }
                if (isWord(t, u"CROSS") && crossJoinWithOn(k, to)) {
                    out += u"INNER"_s;
                } else if (isWord(t, u"LIKE")) {
                    out += u"ILIKE"_s;
                } else if (isWord(t, u"rowid")) {
                    out += u"id"_s;
                } else if (isWord(t, u"COLLATE") && after < to && isWord(tokens_.at(after), u"NOCASE")) {
                    while (out.endsWith(u' '))
                        out.chop(1);
                    k = after;
                } else if (isWord(t, u"IS")) {
                    out += t.text;
                    k = isOperator(k, to, out);
                } else if (isWord(t, u"LIMIT") && after < to) {
                    out += t.text;
                    const Token &limit = tokens_.at(after);
                    if (limit.kind == Kind::Param) {
                        // A negative limit (NoLimit) reads every row, as on SQLite.
                        out += spell(k + 1, after) + u"NULLIF("_s + spell(after, after + 1) + u", -1)"_s;
                        k = after;
                    } else if (isPunct(limit, u"-") && next(after + 1, to) < to &&
                               tokens_.at(next(after + 1, to)).text == u"1") {
                        out += u" ALL"_s;
                        k = next(after + 1, to);
                    }
                } else {
                    out += t.text;
                }
                break;
            }
            case Kind::Punct:
                if (t.text == u"+" && !followsValue(k)) {
                    // SQLite's unary plus (which keeps a column off its index) means nothing
                    // on a text in PostgreSQL.
                    break;
                }
                out += t.text == u"==" ? u"="_s : t.text;
                if (unnamed_.contains(k))
                    out += u" AS qv_from"_s + QString::number(++subqueries_);
                break;
            default:
                out += t.text;
            }
        }
        return out;
    }

    // Whether the token before k ends a value (so a "+" at k adds to it).
    bool followsValue(qsizetype k) const
    {
        static const QStringList keywords{u"AND"_s,     u"OR"_s,       u"NOT"_s,  u"WHERE"_s,  u"ON"_s,   u"BY"_s,
                                          u"SELECT"_s,  u"WHEN"_s,     u"THEN"_s, u"ELSE"_s,   u"CASE"_s, u"IN"_s,
                                          u"BETWEEN"_s, u"IS"_s,       u"LIKE"_s, u"HAVING"_s, u"SET"_s,  u"RETURN"_s,
                                          u"VALUES"_s,  u"DISTINCT"_s, u"ALL"_s};
        qsizetype p = k - 1;
        while (p >= 0 && tokens_.at(p).kind == Kind::Space)
            --p;
        if (p < 0)
            return false;
        const Token &before = tokens_.at(p);
        switch (before.kind) {
        case Kind::Punct:
            return before.text == u")";
        case Kind::Word:
            return !keywords.contains(before.text.toUpper());
        default:
            return true;
        }
    }

    // After "IS" at k: "IS y" compares as SQLite's IS does, equal when both are NULL. Gives the
    // last token used.
    qsizetype isOperator(qsizetype k, qsizetype to, QString &out) const
    {
        static const QStringList kept{u"NULL"_s, u"TRUE"_s, u"FALSE"_s, u"DISTINCT"_s, u"UNKNOWN"_s};
        const auto keeps = [&](qsizetype at) {
            return at >= to || (tokens_.at(at).kind == Kind::Word && kept.contains(tokens_.at(at).text.toUpper()));
        };
        const qsizetype after = next(k + 1, to);
        if (after < to && isWord(tokens_.at(after), u"NOT")) {
            const qsizetype subject = next(after + 1, to);
            if (keeps(subject))
                return k;
            out += u" DISTINCT FROM"_s;
            return after;
        }
        if (keeps(after))
            return k;
        out += u" NOT DISTINCT FROM"_s;
        return k;
    }

    QList<Token> tokens_;
    // The closing parentheses of subqueries in FROM that have no name.
    QSet<qsizetype> unnamed_;
    mutable int params_ = 0;
    mutable int subqueries_ = 0;
};

} // namespace

QString PostgresDialect::translate(const QString &sqliteSql)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = cache.constFind(sqliteSql); it != cache.constEnd())
            return it.value();
    }
    const QString translated = Translator(sqliteSql).run();
    const QMutexLocker lock(&mutex);
    cache.insert(sqliteSql, translated);
    return translated;
}

QStringList PostgresDialect::tableKey(const QString &table)
{
    return tableInfo().value(table).key;
}

bool PostgresDialect::hasIdColumn(const QString &table)
{
    return tableInfo().value(table).hasId;
}
