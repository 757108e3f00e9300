#include "models/row.h"

Row::Row(std::shared_ptr<const Columns> columns, QList<QVariant> values)
    : columns_(std::move(columns)), values_(std::move(values))
{
}

Row Row::fromMap(const QVariantMap &map)
{
    auto columns = std::make_shared<Columns>();
    QList<QVariant> values;
    values.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        columns->insert(it.key(), values.size());
        values.append(it.value());
    }
    return Row(std::move(columns), std::move(values));
}

bool Row::contains(const QString &key) const
{
    return columns_ && columns_->contains(key);
}

QVariant Row::value(const QString &key) const
{
    if (!columns_)
        return {};
    const auto it = columns_->constFind(key);
    return it == columns_->cend() ? QVariant() : values_.at(it.value());
}

bool Row::isNull(const QString &key) const
{
    return value(key).isNull();
}

qint64 Row::toInt(const QString &key) const
{
    return value(key).toLongLong();
}

std::optional<qint64> Row::toOptionalInt(const QString &key) const
{
    const QVariant v = value(key);
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

double Row::toReal(const QString &key) const
{
    const QVariant v = value(key);
    return v.isNull() ? 0.0 : v.toDouble();
}

std::optional<double> Row::toOptionalReal(const QString &key) const
{
    const QVariant v = value(key);
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QString Row::toText(const QString &key) const
{
    const QVariant v = value(key);
    return v.isNull() ? QString() : v.toString();
}

std::optional<QString> Row::toOptionalText(const QString &key) const
{
    const QVariant v = value(key);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

bool Row::toFlag(const QString &key) const
{
    const QVariant v = value(key);
    return !v.isNull() && v.toLongLong() == 1;
}
