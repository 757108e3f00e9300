/*
 * Paints a table cell in two passes: the style draws the item without its text, then a chip
 * carrying that text goes on top. Cells whose model gives no badge colour take the stock painting.
 */
#include "widgets/badge_delegate.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QPainter>

void BadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant badge = index.data(BadgeColorRole);
    if (!badge.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    const Qt::Alignment alignment = plain.displayAlignment;
    // The style still draws the background and selection; with the text left in, it would show
    // beneath the chip.
    plain.text.clear();
    const QWidget *widget = plain.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const QColor color = badge.value<QColor>();
    QFont font = plain.font;
    font.setBold(true);
    // Measured in the bold font the chip is drawn with; the width then gets 8 pixels of room on
    // each side.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 16;
    const int height = metrics.height() + 4;
    const QRect cell = option.rect.adjusted(6, 0, -6, 0);
    int left = cell.left();
    if (alignment & Qt::AlignRight)
        left = cell.right() - width;
    else if (alignment & Qt::AlignHCenter)
        left = cell.center().x() - width / 2;
    const QRect chip(left, cell.center().y() - height / 2, width, height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1));
    painter->setBrush(AppTheme::tint(color));
    // The half-pixel inset puts the one-pixel outline on whole pixels, and a radius of half the
    // height makes the ends round.
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    painter->setFont(font);
    // The darker text reads on the light tint; the dark theme's tint wants a lighter one.
    painter->setPen(AppTheme::current().dark ? color.lighter(125) : AppTheme::darkText(color));
    painter->drawText(chip, Qt::AlignCenter, text);
    painter->restore();
}
