#pragma once

#include "models/sale_log.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

class SaleProvider;

// Green for a profit of 0 or more, red for a loss.
QColor transactionProfitColor(double profit);

// The transactions of the sales log, one row each, in the holder's order. Every row of the log
// is there from the start; a row whose day is not read yet asks the holder for it when it is
// painted or its text asked for, and shows a blank card of the same height until it arrives.
// Follows the holder row by row so that selection and scroll survive a new sale.
class SaleTransactionsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ExpandedRole = Qt::UserRole + 1,
    };

    explicit SaleTransactionsModel(SaleProvider &provider, QObject *parent = nullptr);
    // A fixed list (the sales found by a search), shown the same way.
    explicit SaleTransactionsModel(QObject *parent = nullptr);
    // The fixed list's transactions, in place of the ones before.
    void setFound(QList<SaleTransaction> found);

    // A row not read yet gives an empty transaction and asks for its day.
    const SaleTransaction &transactionAt(int row) const;
    bool isRead(int row) const;
    // The transaction of a row if read, without asking for it (a size asked for far from the
    // screen must not read the log); none otherwise.
    const SaleTransaction *readTransaction(int row) const;
    // Asks for the day of a row not read yet.
    void fetch(int row) const;
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Rows read from the store: a card that was blank can be painted. Their size is that of a
    // blank card unless expanded, so only expanded ones are announced as changed (the view
    // measures each row announced).
    void rowsArrived();

private:
    const SaleTransaction *readAt(int row) const;

    SaleProvider *provider_ = nullptr; // none for a fixed list
    QList<SaleTransaction> found_;
    QSet<QString> expanded_;
};

// Paints one transaction as a card: receipt, date and buyer, the line count, profit and
// total, "View Receipt" and the arrow; the lines when expanded.
class TransactionCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int HeaderHeight = 84;
    static constexpr int LineHeight = 26;

    // Where "View Receipt" is drawn in a card of the given rectangle.
    static QRect receiptButtonRect(const QRect &cell);
    // The header strip that expands and collapses the card.
    static QRect headerRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list of transaction cards: arrows move between cards, Enter or Space expands one,
// Ctrl+R (or the context menu) opens its receipt; a click on a header expands it.
// A table of one column, not a tree: a tree view keeps about 40 bytes for every row it lists,
// 17 MB for the cards of ten years, where the table's row heights take 8. Every card is as high
// as a collapsed one until it is expanded, and is measured again whenever its row changes.
class SalesLogView final : public QTableView
{
    Q_OBJECT

public:
    explicit SalesLogView(QWidget *parent = nullptr);

    void toggle(const QModelIndex &index);

signals:
    void receiptRequested(int row);
    void returnRequested(int row); // Ctrl+Shift+R or the context menu

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Gives a row the height of its card.
    void fitRow(int row);
};
