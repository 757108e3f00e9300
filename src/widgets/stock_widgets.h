#pragma once

#include "widgets/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>

class QFrame;

// The tables of the catalog, purchases and inventory sections: bordered, shaded header, no
// row numbers, read-only, whole-row selection.
class StockTable final : public QTableView
{
    Q_OBJECT

public:
    explicit StockTable(QWidget *parent = nullptr);

    // Fixed widths per column; -1 marks a column that takes the space left (several share it).
    void setColumnWidths(const QList<int> &widths);
    // Below `minWidth` of room the flexible column gets `narrowWidth` and the table scrolls
    // sideways instead of squeezing the fixed columns.
    void setNarrowRule(int minWidth, int narrowWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidths();

    QList<int> widths_;
    int minWidth_ = 0;
    int narrowWidth_ = 0;
};

// A card holding one table.
QFrame *tableCard(QTableView *table, QWidget *parent = nullptr);

// One small icon button drawn in a table cell.
struct RowAction
{
    int id = 0;
    IconKind icon = IconKind::Edit;
    QColor color; // invalid: the theme's muted text colour
    QString tooltip;
};

// Draws the row's action buttons (the ids in RowActionsDelegate::ActionsRole, a QList<int>)
// and reports clicks; tooltips come from the actions.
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

// An on/off switch with its label at the left.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A font of the table's with the given weight.
QFont weightedFont(QFont::Weight weight);

// The muted text colour of the theme in force.
QColor mutedColor();
