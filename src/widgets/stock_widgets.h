#pragma once

#include "theme/icons.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>

class QFrame;
class QIdentityProxyModel;
class QMenu;
class RowActionsDelegate;

// One small icon button drawn in a table cell, and the same action in the row's context menu.
struct RowAction
{
    int id = 0;
    IconName icon = "edit"_icon;
    IconTint color; // none: the theme's muted text colour
    QString tooltip;
    QKeySequence shortcut = {}; // works on the selected row and is shown in the menu
};

// The tables of the catalog, purchases and inventory sections: bordered, shaded header, no
// row numbers, read-only, whole-row selection. One Tab stop: the arrows move inside.
//
// Row actions are reachable three ways: the icons drawn in their column, the selected row's
// context menu (menu key, Shift+F10, right click) and each action's shortcut. Screen readers
// read the actions of a row in its actions cell.
class StockTable final : public QTableView
{
    Q_OBJECT

public:
    explicit StockTable(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    // The actions a row offers are the ids its `column` gives in RowActionsDelegate::ActionsRole.
    void setRowActions(int column, QList<RowAction> actions);
    const QList<RowAction> &rowActions() const { return actions_; }
    // Opens the context menu of the current row; null when the row offers no action.
    QMenu *showRowMenu();
    // The names of the actions a row offers, with their shortcuts, as read by a screen reader.
    QString rowActionsText(int row) const;

    // Fixed widths per column; -1 marks a column that takes the space left (several share it).
    void setColumnWidths(const QList<int> &widths);
    // Below `minWidth` of room the flexible column gets `narrowWidth` and the table scrolls
    // sideways instead of squeezing the fixed columns.
    void setNarrowRule(int minWidth, int narrowWidth);

signals:
    // An action chosen for a row, by its icon, the menu or its shortcut (`index` is in the
    // actions column).
    void rowActionTriggered(const QModelIndex &index, int actionId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Where the keyboard is shows: the current row is selected when the table takes the focus
    // and when a row removed under it makes the next one current.
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void selectCurrentRow();
    void applyWidths();
    QList<int> offeredActions(int row) const;
    QMenu *openMenu(int row, const QPoint &globalPos);

    QIdentityProxyModel *proxy_;
    QList<RowAction> actions_;
    int actionsColumn_ = -1;
    QList<int> widths_;
    int minWidth_ = 0;
    int narrowWidth_ = 0;
};

// A card holding one table.
QFrame *tableCard(QTableView *table, QWidget *parent = nullptr);

// Draws the row's action buttons (the ids in RowActionsDelegate::ActionsRole, a QList<int>)
// and reports clicks; tooltips come from the actions. StockTable::setRowActions makes one.
class RowActionsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int ActionsRole = Qt::UserRole + 100;
    static constexpr int ButtonSize = 28;

    RowActionsDelegate(QList<RowAction> actions, QObject *parent = nullptr);

    // Where the action's button of that cell is drawn (empty when the row does not offer it).
    QRect actionRect(const QRect &cell, const QModelIndex &index, int actionId) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void actionClicked(const QModelIndex &index, int actionId);

private:
    const RowAction *find(int id) const;
    int actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;

    QList<RowAction> actions_;
};

// A font of the table's with the given weight.
QFont weightedFont(QFont::Weight weight);

// The muted text colour of the theme in force.
QColor mutedColor();
