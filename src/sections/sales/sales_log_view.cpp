#include "sections/sales/sales_log_view.h"

#include "providers/sale_provider.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
QString itemCountText(qsizetype n)
{
    return countText(n, u"item"_s, u"items"_s);
}

// "Line discounts −₹22.00 · Bill discount −₹20.40 · Round off +0.40", or nothing for a sale
// without them.
QString discountLine(const SaleTransaction &t)
{
    QStringList parts;
    if (t.lineDiscountPaise != 0)
        parts << u"Line discounts \u2212%1"_s.arg(formatCurrency(fromPaise(t.lineDiscountPaise)));
    if (t.billDiscountPaise != 0)
        parts << u"Bill discount \u2212%1"_s.arg(formatCurrency(fromPaise(t.billDiscountPaise)));
    if (t.roundOffPaise != 0)
        parts << u"Round off %1%2"_s.arg(t.roundOffPaise < 0 ? u"\u2212"_s : u"+"_s,
                                         QString::number(std::abs(t.roundOffPaise) / 100.0, 'f', 2));
    return parts.join(u" · "_s);
}

// What a screen reader says for a card.
QString spokenSummary(const SaleTransaction &t, bool expanded)
{
    QStringList parts{t.receiptNumber, formatDate(t.saleDate)};
    if (!t.soldAt.isEmpty())
        parts << t.soldAt;
    if (const QString modes = t.paymentModes(); !modes.isEmpty())
        parts << modes;
    if (!t.buyerName.isEmpty())
        parts << t.buyerName;
    parts << itemCountText(t.lines.size()) << u"Total %1"_s.arg(formatCurrency(t.total))
          << u"Profit %1"_s.arg(formatCurrency(t.profit));
    if (expanded) {
        for (const SaleLogLine &l : t.lines) {
            parts << u"%1, %2 %3 at %4"_s.arg(t.itemName(l), formatQty(l.quantity), t.itemUnit(l),
                                              formatCurrency(l.salePricePerUnit));
            if (l.discountPaise != 0)
                parts.last() += u", discount %1"_s.arg(formatCurrency(fromPaise(l.discountPaise)));
        }
        if (const QString off = discountLine(t); !off.isEmpty())
            parts << off;
        if (!t.notes.isEmpty())
            parts << t.notes;
        if (const QString paid = paymentSummary(t.payment); !paid.isEmpty())
            parts << paid;
    }
    for (const SaleLogReturn &r : t.returns)
        parts << returnedLine(r);
    parts << (expanded ? u"expanded"_s : u"collapsed"_s);
    return parts.join(u", "_s);
}

// "04 Jan 2027, 14:05 · Cash + UPI": when the sale was made and how it was paid.
QString cardDateLine(const SaleTransaction &t)
{
    QString line = formatDate(t.saleDate);
    if (!t.soldAt.isEmpty())
        line += u", "_s + t.soldAt;
    if (const QString modes = t.paymentModes(); !modes.isEmpty())
        line += u" · "_s + modes;
    if (const qsizetype returns =
            std::count_if(t.returns.cbegin(), t.returns.cend(), [](const SaleLogReturn &r) { return !r.exchangeSale; });
        returns > 0)
        line += returns == 1 ? u" · 1 return"_s : u" · %1 returns"_s.arg(returns);
    return line;
}

int bodyHeight(const SaleTransaction &t)
{
    const int lineHeight = TransactionCardDelegate::LineHeight;
    int h = 12 + lineHeight + int(t.lines.size()) * lineHeight; // heading and lines
    if (t.lines.size() > 1)
        h += lineHeight + 4; // divider and total row
    if (!t.notes.isEmpty())
        h += lineHeight;
    if (!discountLine(t).isEmpty())
        h += lineHeight;
    if (!t.payment.parts.isEmpty())
        h += lineHeight;
    h += int(t.returns.size()) * lineHeight;
    return h + 10;
}

constexpr int Gap = 8;

// None for a row whose day is still being read; `fetch` asks for it (painting does, measuring
// does not).
const SaleTransaction *transactionOf(const QModelIndex &index, bool fetch)
{
    const auto *model = qobject_cast<const SaleTransactionsModel *>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return nullptr;
    const SaleTransaction *t = model->readTransaction(index.row());
    if (!t && fetch)
        model->fetch(index.row());
    return t;
}
constexpr int Pad = 16;
} // namespace

QColor transactionProfitColor(double profit)
{
    return profit >= 0 ? StatusColors::Green : StatusColors::Red;
}

// --- model

SaleTransactionsModel::SaleTransactionsModel(SaleProvider &provider, QObject *parent)
    : QAbstractListModel(parent), provider_(&provider)
{
    connect(provider_, &SaleProvider::aboutToReset, this, [this] { beginResetModel(); });
    connect(provider_, &SaleProvider::resetDone, this, [this] { endResetModel(); });
    connect(provider_, &SaleProvider::aboutToInsert, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(provider_, &SaleProvider::inserted, this, [this] { endInsertRows(); });
    connect(provider_, &SaleProvider::aboutToRemove, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(provider_, &SaleProvider::removed, this, [this] { endRemoveRows(); });
    connect(provider_, &SaleProvider::rowsChanged, this, [this](int first, int last) {
        for (int row = first; row <= last; ++row)
            if (isExpanded(row))
                emit dataChanged(index(row), index(row));
        emit rowsArrived();
    });
}

SaleTransactionsModel::SaleTransactionsModel(QObject *parent) : QAbstractListModel(parent)
{
}

void SaleTransactionsModel::setFound(QList<SaleTransaction> found)
{
    beginResetModel();
    found_ = std::move(found);
    expanded_.clear();
    endResetModel();
}

const SaleTransaction *SaleTransactionsModel::readAt(int row) const
{
    if (provider_)
        return provider_->transactionAt(row);
    return row >= 0 && row < found_.size() ? &found_.at(row) : nullptr;
}

const SaleTransaction &SaleTransactionsModel::transactionAt(int row) const
{
    static const SaleTransaction unread;
    if (const SaleTransaction *t = readAt(row))
        return *t;
    fetch(row);
    return unread;
}

const SaleTransaction *SaleTransactionsModel::readTransaction(int row) const
{
    return readAt(row);
}

void SaleTransactionsModel::fetch(int row) const
{
    if (provider_)
        provider_->requestRows(row, row);
}

bool SaleTransactionsModel::isRead(int row) const
{
    return readAt(row) != nullptr;
}

bool SaleTransactionsModel::isExpanded(int row) const
{
    const SaleTransaction *t = readAt(row);
    return t && expanded_.contains(t->key);
}

void SaleTransactionsModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= rowCount() || !isRead(row) || isExpanded(row) == expanded)
        return;
    const QString &key = transactionAt(row).key;
    if (expanded)
        expanded_.insert(key);
    else
        expanded_.remove(key);
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

int SaleTransactionsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return provider_ ? provider_->transactionCount() : int(found_.size());
}

QVariant SaleTransactionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == ExpandedRole)
        return isExpanded(index.row());
    const SaleTransaction &t = transactionAt(index.row());
    if (!isRead(index.row()))
        return role == Qt::AccessibleTextRole ? QVariant(u"Loading"_s) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return t.receiptNumber;
    case Qt::AccessibleTextRole:
        return spokenSummary(t, isExpanded(index.row()));
    case Qt::AccessibleDescriptionRole:
        return u"Enter expands or collapses; Ctrl+R opens the receipt; Ctrl+Shift+R returns goods of it"_s;
    default:
        return {};
    }
}

bool SaleTransactionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ExpandedRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    setExpanded(index.row(), value.toBool());
    return true;
}

Qt::ItemFlags SaleTransactionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// --- delegate

QRect TransactionCardDelegate::headerRect(const QRect &cell)
{
    return QRect(cell.left(), cell.top() + Gap / 2, cell.width(), HeaderHeight);
}

QRect TransactionCardDelegate::receiptButtonRect(const QRect &cell)
{
    const QRect header = headerRect(cell);
    // Arrow (24) at the right edge, the button before it.
    const int width = 132;
    return QRect(header.right() - Pad - 24 - 12 - width, header.center().y() - 17, width, 34);
}

QSize TransactionCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const SaleTransaction *t = transactionOf(index, false);
    int h = HeaderHeight + Gap;
    if (t && index.data(SaleTransactionsModel::ExpandedRole).toBool())
        h += bodyHeight(*t);
    return QSize(600, h);
}

void TransactionCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SaleTransaction *t = transactionOf(index, true);
    const ThemeColors &c = AppTheme::current();
    if (!t) {
        // A card's outline until its day has been read.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath blank;
        blank.addRoundedRect(QRectF(option.rect.adjusted(1, Gap / 2, -1, -Gap / 2)).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                             12);
        p->fillPath(blank, c.card);
        p->setPen(QPen(c.outlineVariant, 1));
        p->drawPath(blank);
        p->restore();
        return;
    }
    const bool expanded = index.data(SaleTransactionsModel::ExpandedRole).toBool();
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(1, Gap / 2, -1, -Gap / 2);
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(path, hovered ? c.surfaceContainerLow : c.card);
    p->setPen(QPen(focused ? c.primary : c.outlineVariant, focused ? 2 : 1));
    p->drawPath(path);

    const QRect header = headerRect(option.rect);
    const QFont base = option.font;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(base.pointSizeF());
    mono.setBold(true);
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.88);
    QFont bold = base;
    bold.setBold(true);

    // Left block: receipt, date, buyer.
    int x = header.left() + Pad;
    int y = header.top() + 12;
    const QFontMetrics monoMetrics(mono), smallMetrics(small), baseMetrics(base);
    p->setFont(mono);
    p->setPen(c.onSurface);
    p->drawText(QRect(x, y, 240, monoMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, t->receiptNumber);
    y += monoMetrics.height() + 2;
    p->setFont(small);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(x, y, 240, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, cardDateLine(*t));
    y += smallMetrics.height() + 2;
    if (!t->buyerName.isEmpty()) {
        p->drawPixmap(x, y + (smallMetrics.height() - 14) / 2, Icons::pixmap("person"_icon, 14, c.primary));
        p->setPen(c.primary);
        p->drawText(QRect(x + 18, y, 222, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(t->buyerName, Qt::ElideRight, 222));
    }

    // The pill with the number of lines.
    const QString pill = itemCountText(t->lines.size());
    const QRect pillRect(header.left() + Pad + 250, header.center().y() - 12, smallMetrics.horizontalAdvance(pill) + 20,
                         24);
    QPainterPath pillPath;
    pillPath.addRoundedRect(pillRect, 12, 12);
    p->fillPath(pillPath, c.secondaryContainer);
    p->setPen(c.onSecondaryContainer);
    p->setFont(small);
    p->drawText(pillRect, Qt::AlignCenter, pill);

    // Right block: profit, total, receipt button, arrow.
    const QRect button = receiptButtonRect(option.rect);
    const int columnWidth = 120;
    const QRect totalRect(button.left() - 16 - columnWidth, header.top() + 18, columnWidth, header.height() - 36);
    const QRect profitRect(totalRect.left() - 12 - columnWidth, totalRect.top(), columnWidth, totalRect.height());
    const auto figure = [&](const QRect &r, const QString &label, const QString &value, const QColor &color,
                            bool strong) {
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignRight | Qt::AlignVCenter, label);
        QFont f = strong ? bold : base;
        p->setFont(f);
        p->setPen(color);
        p->drawText(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2),
                    Qt::AlignRight | Qt::AlignVCenter, value);
    };
    if (profitRect.left() > pillRect.right() + 8) {
        figure(profitRect, u"Profit"_s, formatCurrency(t->profit), transactionProfitColor(t->profit), false);
        figure(totalRect, u"Total"_s, formatCurrency(t->total), c.primary, true);
    } else if (totalRect.left() > pillRect.right() + 8) {
        figure(totalRect, u"Total"_s, formatCurrency(t->total), c.primary, true);
    }
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 17, 17);
    p->setPen(QPen(c.outline, 1));
    p->drawPath(buttonPath);
    p->drawPixmap(button.left() + 12, button.center().y() - 9, Icons::pixmap("receipt"_icon, 18, c.primary));
    p->setFont(base);
    p->setPen(c.primary);
    p->drawText(button.adjusted(36, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, u"View Receipt"_s);
    const QRect arrow(header.right() - Pad - 24, header.center().y() - 12, 24, 24);
    QPixmap chevron = Icons::pixmap("expand_more"_icon, 24, c.onSurfaceVariant);
    if (expanded)
        chevron = chevron.transformed(QTransform().rotate(180));
    p->drawPixmap(arrow, chevron);

    if (expanded) {
        // Body: the lines under a heading, a total row for several lines, the notes.
        const int left = card.left() + Pad;
        const int right = card.right() - Pad;
        int top = header.bottom() + 4;
        p->setPen(QPen(c.outlineVariant, 1));
        p->drawLine(left, top, right, top);
        top += 8;
        const int width = right - left;
        const int qtyW = 110, rateW = 110, amountW = 120, profitW = 110;
        const int nameW = width - qtyW - rateW - amountW - profitW;
        const auto row = [&](int rowTop, const QStringList &cells, const QList<QColor> &colors, const QFont &f) {
            p->setFont(f);
            int cx = left;
            const int widths[] = {nameW, qtyW, rateW, amountW, profitW};
            for (int i = 0; i < 5; ++i) {
                const QRect cell(cx, rowTop, widths[i] - (i == 0 ? 8 : 0), LineHeight);
                p->setPen(colors.value(i, c.onSurface));
                const QString text =
                    i == 0 ? QFontMetrics(f).elidedText(cells.value(i), Qt::ElideRight, cell.width()) : cells.value(i);
                p->drawText(cell, (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
                cx += widths[i];
            }
        };
        const QColor muted = c.onSurfaceVariant;
        row(top, {u"Item"_s, u"Qty"_s, u"Rate"_s, u"Amount"_s, u"Profit"_s}, {muted, muted, muted, muted, muted},
            small);
        top += LineHeight;
        for (const SaleLogLine &l : t->lines) {
            const QString name = l.discountPaise != 0
                                     ? u"%1 (less %2)"_s.arg(t->itemName(l), formatCurrency(fromPaise(l.discountPaise)))
                                     : t->itemName(l);
            row(top,
                {name, formatQty(l.quantity) + u' ' + t->itemUnit(l), formatCurrency(l.salePricePerUnit),
                 formatCurrency(l.amount()), formatCurrency(l.profit())},
                {c.onSurface, c.onSurface, c.onSurface, c.onSurface, transactionProfitColor(l.profit())}, base);
            top += LineHeight;
        }
        if (t->lines.size() > 1) {
            p->setPen(QPen(c.outlineVariant, 1));
            p->drawLine(left, top + 2, right, top + 2);
            top += 4;
            row(top, {QString(), QString(), QString(), formatCurrency(t->total), formatCurrency(t->profit)},
                {c.onSurface, c.onSurface, c.onSurface, c.primary, transactionProfitColor(t->profit)}, bold);
            top += LineHeight;
        }
        if (const QString off = discountLine(*t); !off.isEmpty()) {
            p->setFont(small);
            p->setPen(muted);
            p->drawText(QRect(left + 22, top, width - 22, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        smallMetrics.elidedText(off, Qt::ElideRight, width - 22));
            top += LineHeight;
        }
        if (!t->notes.isEmpty()) {
            p->drawPixmap(left, top + (LineHeight - 16) / 2, Icons::pixmap("edit"_icon, 16, muted));
            p->setFont(small);
            p->setPen(muted);
            p->drawText(QRect(left + 22, top, width - 22, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        smallMetrics.elidedText(t->notes, Qt::ElideRight, width - 22));
            top += LineHeight;
        }
        if (const QString paid = paymentSummary(t->payment); !paid.isEmpty()) {
            p->drawPixmap(left, top + (LineHeight - 16) / 2, Icons::pixmap("account_balance_wallet"_icon, 16, muted));
            p->setFont(small);
            p->setPen(muted);
            p->drawText(QRect(left + 22, top, width - 22, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        smallMetrics.elidedText(paid, Qt::ElideRight, width - 22));
            top += LineHeight;
        }
        for (const SaleLogReturn &r : t->returns) {
            p->drawPixmap(left, top + (LineHeight - 16) / 2, Icons::pixmap("undo"_icon, 16, c.error));
            p->setFont(small);
            p->setPen(c.error);
            p->drawText(QRect(left + 22, top, width - 22, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        smallMetrics.elidedText(returnedLine(r), Qt::ElideRight, width - 22));
            top += LineHeight;
        }
    }
    p->restore();
}

// --- view

SalesLogView::SalesLogView(QWidget *parent) : QTableView(parent)
{
    setObjectName(u"salesLogList"_s);
    setAccessibleName(u"Sales log"_s);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(TransactionCardDelegate::HeaderHeight + Gap);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // Tab leaves the list, as from any other list; arrows move between the cards.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setItemDelegate(new TransactionCardDelegate(this));
    viewport()->setAttribute(Qt::WA_Hover);
    setStyleSheet(u"QTableView { background: transparent; } QTableView::item, QTableView::item:selected,"
                  " QTableView::item:hover { background: transparent; border: none; }"_s);
}

void SalesLogView::toggle(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    model()->setData(index, !index.data(SaleTransactionsModel::ExpandedRole).toBool(),
                     SaleTransactionsModel::ExpandedRole);
    scrollTo(index);
}

void SalesLogView::fitRow(int row)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
    if (rowHeight(row) != height)
        setRowHeight(row, height);
}

void SalesLogView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // The holder announces only the rows whose height can have changed: expanded or collapsed
    // cards, and expanded ones read again.
    if (topLeft.isValid() && bottomRight.isValid())
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            fitRow(row);
}

QModelIndex SalesLogView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // One column: Home and End go to the first and the last card, as in any list.
    if (model() && model()->rowCount() > 0) {
        if (cursorAction == MoveHome)
            return model()->index(0, 0);
        if (cursorAction == MoveEnd)
            return model()->index(model()->rowCount() - 1, 0);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void SalesLogView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (current.isValid() && plain &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        toggle(current);
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier) {
        emit receiptRequested(current.row());
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_R &&
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        emit returnRequested(current.row());
        return;
    }
    QTableView::keyPressEvent(event);
}

void SalesLogView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QRect cell = visualRect(index);
        if (TransactionCardDelegate::receiptButtonRect(cell).contains(event->position().toPoint())) {
            emit receiptRequested(index.row());
            return;
        }
        if (TransactionCardDelegate::headerRect(cell).contains(event->position().toPoint())) {
            setCurrentIndex(index);
            toggle(index);
            return;
        }
    }
    QTableView::mouseReleaseEvent(event);
}

void SalesLogView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    const bool expanded = index.data(SaleTransactionsModel::ExpandedRole).toBool();
    QMenu menu(this);
    menu.setAccessibleName(u"Transaction actions"_s);
    QAction *receipt =
        menu.addAction(Icons::icon("receipt"_icon, 18, &ThemeColors::primary), u"View Receipt\tCtrl+R"_s);
    QAction *giveBack = menu.addAction(u"Return\tCtrl+Shift+R"_s);
    QAction *expand = menu.addAction(expanded ? u"Collapse\tEnter"_s : u"Expand\tEnter"_s);
    const QPoint at =
        event->reason() == QContextMenuEvent::Mouse
            ? event->globalPos()
            : viewport()->mapToGlobal(TransactionCardDelegate::headerRect(visualRect(index)).bottomLeft());
    QAction *chosen = menu.exec(at);
    if (chosen == receipt)
        emit receiptRequested(index.row());
    else if (chosen == giveBack)
        emit returnRequested(index.row());
    else if (chosen == expand)
        toggle(index);
}
