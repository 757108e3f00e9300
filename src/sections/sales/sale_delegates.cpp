#include "sections/sales/sale_delegates.h"

#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

const QString Separator = u"  ·  "_s;

// After the supplier: when the lot expires, or that it has expired and cannot be sold.
QString expiryPart(const PurchaseLot &lot)
{
    if (lot.expiryDate.isEmpty())
        return {};
    if (isExpired(lot.expiryDate, QDate::currentDate()))
        return Separator + expiredLotMessage(lot.expiryDate);
    return Separator + u"Expires "_s + formatDate(lot.expiryDate);
}

} // namespace

QString lotText(const PurchaseLot &lot)
{
    QString text = formatDate(lot.purchaseDate) + Separator + formatCurrency(lot.purchasePrice) + u'/' + lot.unit +
                   Separator + u"Avail: "_s + formatQty(lot.remainingQty()) + u'/' + formatQty(lot.quantity) + u' ' +
                   lot.unit;
    if (!lot.supplier.isEmpty())
        text += Separator + lot.supplier;
    return text + expiryPart(lot);
}

void LotDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const auto lot = index.data(LotRole).value<PurchaseLot>();
    const ThemeColors &c = AppTheme::current();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor text = selected ? opt.palette.highlightedText().color() : c.onSurface;
    QRect r = opt.rect.adjusted(8, 0, -8, 0);
    struct Part
    {
        QString text;
        QFont font;
        QColor color;
    };
    QFont bold = opt.font;
    bold.setBold(true);
    QFont small = opt.font;
    small.setPointSizeF(opt.font.pointSizeF() * 0.88);
    QList<Part> parts{
        {formatDate(lot.purchaseDate), bold, text},
        {Separator + formatCurrency(lot.purchasePrice) + u'/' + lot.unit, opt.font, text},
        {Separator + u"Avail: "_s + formatQty(lot.remainingQty()) + u'/' + formatQty(lot.quantity) + u' ' + lot.unit,
         opt.font, selected ? text : (lot.remainingQty() > 0 ? StatusColors::Green : StatusColors::Red)},
        {lot.supplier.isEmpty() ? QString() : Separator + lot.supplier, small, selected ? text : c.onSurfaceVariant},
        {expiryPart(lot), small, c.onSurfaceVariant},
    };
    // An expired lot cannot be chosen: greyed, with the reason next to its date.
    if (isExpired(lot.expiryDate, QDate::currentDate())) {
        for (Part &part : parts)
            part.color = c.onSurfaceVariant;
        parts.insert(1, {parts.takeLast().text, bold, c.error});
    }
    p->save();
    int x = r.left();
    for (const Part &part : parts) {
        if (part.text.isEmpty() || x >= r.right())
            continue;
        const QFontMetrics fm(part.font);
        const int room = r.right() - x;
        const QString shown = fm.elidedText(part.text, Qt::ElideRight, room);
        p->setFont(part.font);
        p->setPen(part.color);
        p->drawText(QRect(x, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += fm.horizontalAdvance(shown);
        if (shown != part.text)
            break;
    }
    p->restore();
}

QWidget *QuantityDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(u"cartQuantityEditor"_s);
    edit->setAlignment(Qt::AlignCenter);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setAccessibleName(u"Quantity of line %1"_s.arg(index.row() + 1));
    connect(edit, &QLineEdit::textEdited, this,
            [this, edit] { emit const_cast<QuantityDelegate *>(this)->commitData(edit); });
    return edit;
}

void QuantityDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (edit->text() != text)
        edit->setText(text);
}

void QuantityDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}
