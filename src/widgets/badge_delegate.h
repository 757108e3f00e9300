#pragma once

#include <QStyledItemDelegate>

// A cell whose model gives a colour for BadgeColorRole is drawn as a small rounded chip:
// tinted and outlined in that colour, its text bold, placed by the cell's alignment.
class BadgeDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int BadgeColorRole = Qt::UserRole + 50;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
