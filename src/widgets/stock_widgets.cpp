#include "widgets/stock_widgets.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIdentityProxyModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An action's icon colour, the muted text colour when it names none; both follow the theme.
IconTint tintOf(const RowAction &action)
{
    return action.color.color().isValid() ? action.color : IconTint(&ThemeColors::onSurfaceVariant);
}

// Passes the model through and gives the actions cell its spoken text: a delegate paints the
// icons, so the cell itself holds no text.
class ActionsTextProxy final : public QIdentityProxyModel
{
public:
    ActionsTextProxy(StockTable *table, int *column) : QIdentityProxyModel(table), table_(table), column_(column) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole && index.isValid() && index.column() == *column_)
            return table_->rowActionsText(index.row());
        return QIdentityProxyModel::data(index, role);
    }

private:
    StockTable *table_;
    int *column_;
};

// Return and the keypad's Enter are one key for the shortcuts.
QKeySequence pressedKeys(const QKeyEvent *event)
{
    int key = event->key();
    if (key == Qt::Key_Return)
        key = Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace

StockTable::StockTable(QWidget *parent) : QTableView(parent), proxy_(new ActionsTextProxy(this, &actionsColumn_))
{
    setTabKeyNavigation(false);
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

void StockTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    selectCurrentRow();
}

void StockTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (hasFocus())
        selectCurrentRow();
}

void StockTable::selectCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel() || selectionModel()->isSelected(current))
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->select(current, flags);
}

void StockTable::setModel(QAbstractItemModel *model)
{
    proxy_->setSourceModel(model);
    QTableView::setModel(model ? proxy_ : nullptr);
    applyWidths();
}

void StockTable::setRowActions(int column, QList<RowAction> actions)
{
    actionsColumn_ = column;
    actions_ = actions;
    auto *delegate = new RowActionsDelegate(std::move(actions), this);
    setItemDelegateForColumn(column, delegate);
    connect(delegate, &RowActionsDelegate::actionClicked, this, [this](const QModelIndex &index, int id) {
        setCurrentIndex(index);
        emit rowActionTriggered(index, id);
    });
}

QList<int> StockTable::offeredActions(int row) const
{
    if (!model() || actionsColumn_ < 0 || row < 0 || row >= model()->rowCount())
        return {};
    return model()->index(row, actionsColumn_).data(RowActionsDelegate::ActionsRole).value<QList<int>>();
}

QString StockTable::rowActionsText(int row) const
{
    QStringList names;
    for (int id : offeredActions(row)) {
        for (const RowAction &a : actions_) {
            if (a.id != id)
                continue;
            names << (a.shortcut.isEmpty() ? a.tooltip
                                           : u"%1 (%2)"_s.arg(a.tooltip, a.shortcut.toString(QKeySequence::NativeText)));
        }
    }
    if (names.isEmpty())
        return {};
    return u"Actions: %1. More in the context menu."_s.arg(names.join(u", "_s));
}

QMenu *StockTable::showRowMenu()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return nullptr;
    const QRect cell = visualRect(model()->index(current.row(), actionsColumn_ >= 0 ? actionsColumn_ : 0));
    // Under the row, where the eye already is; the actions cell when the table has one.
    return openMenu(current.row(), viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(8, 8)));
}

QMenu *StockTable::openMenu(int row, const QPoint &globalPos)
{
    const QList<int> ids = offeredActions(row);
    if (ids.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"rowActionsMenu"_s);
    menu->setAccessibleName(u"Row actions"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPersistentModelIndex index = model()->index(row, actionsColumn_);
    for (int id : ids) {
        for (const RowAction &a : actions_) {
            if (a.id != id)
                continue;
            QAction *action = menu->addAction(Icons::icon(a.icon, 18, tintOf(a)), a.tooltip);
            action->setShortcut(a.shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
            connect(action, &QAction::triggered, this, [this, index, id] {
                if (index.isValid())
                    emit rowActionTriggered(index, id);
            });
        }
    }
    menu->popup(globalPos);
    return menu;
}

void StockTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (menuKey && current.isValid()) {
        showRowMenu();
        event->accept();
        return;
    }
    if (current.isValid() && !actions_.isEmpty()) {
        const QKeySequence keys = pressedKeys(event);
        const QList<int> ids = offeredActions(current.row());
        for (const RowAction &a : actions_) {
            if (!a.shortcut.isEmpty() && a.shortcut == keys && ids.contains(a.id)) {
                emit rowActionTriggered(model()->index(current.row(), actionsColumn_), a.id);
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

void StockTable::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (!index.isValid())
            return;
        setCurrentIndex(index);
        openMenu(index.row(), event->globalPos());
        return;
    }
    // The menu key: keyPressEvent has opened the menu already when the table had it first.
    if (!findChild<QMenu *>(u"rowActionsMenu"_s, Qt::FindDirectChildrenOnly))
        showRowMenu();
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
        painter->drawPixmap(r.adjusted(5, 5, -5, -5),
                            Icons::pixmap(action->icon, ButtonSize - 10, tintOf(*action).color()));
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
