#pragma once

#include "models/purchase.h"

#include <QStyledItemDelegate>

Q_DECLARE_METATYPE(PurchaseLot)

// The role of a lot picker's entry that holds its PurchaseLot.
inline constexpr int LotRole = Qt::UserRole + 1;

// The lot's date, price, stock and supplier as one line of text, with its expiry after them.
QString lotText(const PurchaseLot &lot);

// Draws a lot entry in parts: the date in bold, the stock in green or red, the supplier small
// and grey; the whole cut with an ellipsis. An expired lot is greyed, its reason by its date.
class LotDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The cart's quantity editor: every keystroke is taken at once, so amounts and the total
// follow while typing.
class QuantityDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
