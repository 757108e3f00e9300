#include "support/schema_dump.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QMap<QString, QStringList> describeSchema(StoreConnection &db)
{
    QMap<QString, QStringList> schema;
    const Rows tables = db.rawQuery(
        u"SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s);
    for (const Row &t : tables) {
        const QString table = t.toText(u"name"_s);
        QStringList lines;
        for (const Row &c : db.rawQuery(u"SELECT * FROM pragma_table_info(?)"_s, {table})) {
            lines << u"col %1 %2%3%4%5"_s.arg(c.toText(u"name"_s), c.toText(u"type"_s),
                                              c.toInt(u"notnull"_s) ? u" notnull"_s : QString(),
                                              c.isNull(u"dflt_value"_s) ? QString() : u" ="_s + c.toText(u"dflt_value"_s),
                                              c.toInt(u"pk"_s) ? u" pk"_s : QString());
        }
        for (const Row &f : db.rawQuery(u"SELECT * FROM pragma_foreign_key_list(?)"_s, {table}))
            lines << u"fk %1 -> %2(%3)"_s.arg(f.toText(u"from"_s), f.toText(u"table"_s), f.toText(u"to"_s));
        for (const Row &i : db.rawQuery(u"SELECT * FROM pragma_index_list(?) WHERE origin = 'c'"_s, {table})) {
            QStringList cols;
            for (const Row &ic : db.rawQuery(u"SELECT name FROM pragma_index_info(?) ORDER BY seqno"_s,
                                             {i.toText(u"name"_s)}))
                cols << ic.toText(u"name"_s);
            lines << u"index %1(%2)"_s.arg(i.toText(u"name"_s), cols.join(u',')); 
        }
        if (db.scalar(u"SELECT COUNT(*) FROM pragma_index_list(?) WHERE origin = 'u'"_s, {table}).toInt() > 0) {
            for (const Row &i : db.rawQuery(u"SELECT name FROM pragma_index_list(?) WHERE origin = 'u'"_s, {table})) {
                QStringList cols;
                for (const Row &ic : db.rawQuery(u"SELECT name FROM pragma_index_info(?)"_s, {i.toText(u"name"_s)}))
                    cols << ic.toText(u"name"_s);
                lines << u"unique(%1)"_s.arg(cols.join(u','));
            }
        }
        static const QRegularExpression check(u"CHECK\\s*\\(((?:[^()]|\\([^()]*\\))*)\\)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
        auto it = check.globalMatch(t.toText(u"sql"_s));
        while (it.hasNext())
            lines << u"check "_s + it.next().captured(1).simplified();
        const QString sql = t.toText(u"sql"_s);
        if (sql.contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive))
            lines << u"autoincrement"_s;
        lines.sort();
        schema.insert(table, lines);
    }
    return schema;
}
