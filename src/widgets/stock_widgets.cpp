#include "widgets/stock_widgets.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StockTable::StockTable(QWidget *parent) : QTableView(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(40);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(40);
}

void StockTable::setColumnWidths(const QList<int> &widths)
{
    widths_ = widths;
    applyWidths();
}

void StockTable::setNarrowRule(int minWidth, int narrowWidth)
{
    minWidth_ = minWidth;
    narrowWidth_ = narrowWidth;
    applyWidths();
}

void StockTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyWidths();
}

void StockTable::applyWidths()
{
    QHeaderView *header = horizontalHeader();
    if (!model())
        return;
    const bool narrow = minWidth_ > 0 && width() < minWidth_;
    for (int i = 0; i < widths_.size() && i < header->count(); ++i) {
        if (widths_[i] >= 0) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, widths_[i]);
        } else if (narrow) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, narrowWidth_);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    setHorizontalScrollBarPolicy(narrow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QFrame *tableCard(QTableView *table, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(table);
    return card;
}

RowActionsDelegate::RowActionsDelegate(QList<RowAction> actions, QObject *parent)
    : QStyledItemDelegate(parent), actions_(std::move(actions))
{
}

const RowAction *RowActionsDelegate::find(int id) const
{
    for (const RowAction &a : actions_)
        if (a.id == id)
            return &a;
    return nullptr;
}

QRect RowActionsDelegate::actionRect(const QRect &cell, const QModelIndex &index, int actionId) const
{
    const QList<int> ids = index.data(ActionsRole).value<QList<int>>();
    const int top = cell.top() + (cell.height() - ButtonSize) / 2;
    int x = cell.left() + 6;
    for (int id : ids) {
        if (id == actionId)
            return QRect(x, top, ButtonSize, ButtonSize);
        x += ButtonSize + 2;
    }
    return {};
}

int RowActionsDelegate::actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    for (int id : index.data(ActionsRole).value<QList<int>>())
        if (actionRect(cell, index, id).contains(pos))
            return id;
    return -1;
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    for (int id : index.data(ActionsRole).value<QList<int>>()) {
        const RowAction *action = find(id);
        if (!action)
            continue;
        const QRect r = actionRect(option.rect, index, id);
        const QColor color = action->color.isValid() ? action->color : mutedColor();
        painter->drawPixmap(r.adjusted(5, 5, -5, -5), Icons::pixmap(action->icon, color, ButtonSize - 10));
    }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return {base.width(), qMax(base.height(), ButtonSize + 8)};
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int id = actionAt(option.rect, index, mouse->position().toPoint());
        if (id >= 0 && mouse->button() == Qt::LeftButton) {
            emit actionClicked(index, id);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const int id = actionAt(option.rect, index, event->pos());
        if (const RowAction *action = find(id)) {
            QToolTip::showText(event->globalPos(), action->tooltip, view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

QSize ToggleSwitch::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 52, 28};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = isChecked() ? c.primary : c.outline;
    p.setPen(isChecked() ? c.primary : c.onSurfaceVariant);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QRectF track(textWidth + 8, (height() - 20) / 2.0, 38, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, 10, 10);
    if (!isChecked()) {
        p.setPen(QPen(accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.onPrimary : c.outline);
    const double knob = isChecked() ? 14 : 10;
    const double cx = isChecked() ? track.right() - 10 : track.left() + 10;
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
}

QFont weightedFont(QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setWeight(weight);
    return font;
}

QColor mutedColor()
{
    return AppTheme::current().onSurfaceVariant;
}
