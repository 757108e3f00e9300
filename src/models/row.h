#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// One result row of the store: column name or alias → value (integer, real, text or null).
// The column names are shared by every row of one result, so reading a long list costs one
// small vector per row instead of one map per row.
class Row final
{
public:
    using Columns = QHash<QString, qsizetype>;

    Row() = default;
    Row(std::shared_ptr<const Columns> columns, QList<QVariant> values);
    static Row fromMap(const QVariantMap &map);

    bool contains(const QString &key) const;
    // Null QVariant when the key is missing.
    QVariant value(const QString &key) const;
    bool isNull(const QString &key) const;

    // Typed reads following the record conventions: numbers of either kind, text, flags.
    qint64 toInt(const QString &key) const;
    std::optional<qint64> toOptionalInt(const QString &key) const;
    double toReal(const QString &key) const; // 0 when none
    std::optional<double> toOptionalReal(const QString &key) const;
    QString toText(const QString &key) const; // empty when none
    std::optional<QString> toOptionalText(const QString &key) const;
    bool toFlag(const QString &key) const; // exactly 1 is true

private:
    std::shared_ptr<const Columns> columns_;
    QList<QVariant> values_;
};

using Rows = QList<Row>;
