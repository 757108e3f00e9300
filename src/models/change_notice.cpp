#include "models/change_notice.h"

#include <QList>

#include <algorithm>

namespace ChangeNotice {

namespace {

bool isTableName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

QList<QString> sortedTables(const StoreChange &change)
{
    QList<QString> tables = change.tables();
    std::sort(tables.begin(), tables.end());
    return tables;
}

} // namespace

QByteArray payload(const StoreChange &change, qsizetype limit)
{
    const QList<QString> tables = sortedTables(change);
    QByteArray text;
    for (const QString &table : tables) {
        if (!text.isEmpty())
            text += ';';
        text += table.toUtf8() + '=';
        if (change.isWhole(table)) {
            text += '*';
            continue;
        }
        QList<qint64> ids = change.ids(table).values();
        std::sort(ids.begin(), ids.end());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (i)
                text += ',';
            text += QByteArray::number(ids.at(i));
        }
        if (text.size() > limit)
            break;
    }
    if (text.size() <= limit)
        return text;
    text.clear();
    for (const QString &table : tables) {
        if (!text.isEmpty())
            text += ';';
        text += table.toUtf8() + "=*";
    }
    return text;
}

std::optional<StoreChange> parse(QByteArrayView text)
{
    StoreChange change;
    if (text.isEmpty())
        return change;
    for (const QByteArrayView part : QByteArray(text.data(), text.size()).split(';')) {
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArrayView table = part.first(equals);
        const QByteArrayView rows = part.sliced(equals + 1);
        if (!isTableName(table) || rows.isEmpty())
            return std::nullopt;
        const QString name = QString::fromLatin1(table);
        if (rows == "*") {
            change.addWhole(name);
            continue;
        }
        QSet<qint64> ids;
        for (const QByteArrayView id : QByteArray(rows.data(), rows.size()).split(',')) {
            bool ok = false;
            const qint64 value = id.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
            ids.insert(value);
        }
        change.add(name, ids);
    }
    return change;
}

} // namespace ChangeNotice
