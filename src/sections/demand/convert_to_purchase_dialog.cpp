#include "sections/demand/convert_to_purchase_dialog.h"

#include "providers/auth_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/store_call.h"
#include "widgets/stock_widgets.h"
#include "widgets/submit_shortcut.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A field with a fixed text before or after it, drawn as one box.
QWidget *affixed(QLineEdit *edit, const QString &prefix, const QString &suffix)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (!prefix.isEmpty()) {
        auto *label = new QLabel(prefix, box);
        label->setProperty("role", u"caption"_s);
        row->addWidget(label);
    }
    row->addWidget(edit, 1);
    if (!suffix.isEmpty()) {
        auto *label = new QLabel(suffix, box);
        label->setProperty("role", u"caption"_s);
        label->setMinimumWidth(32);
        row->addWidget(label);
    }
    return box;
}

} // namespace

ConvertToPurchaseDialog::ConvertToPurchaseDialog(QWidget *context, const QString &buyerLabel,
                                                 const QList<ConvertLineInput> &lines, const QList<qint64> &entryIds)
    : CardDialog(context, u"Convert to Purchase"_s, 560),
      buyerLabel_(buyerLabel),
      entryIds_(entryIds),
      stack_(new QStackedWidget),
      cancel_(nullptr),
      convertButton_(new BusyButton(u"Convert to Purchase"_s))
{
    setObjectName(u"convertToPurchaseDialog"_s);
    setDismissible(false);

    buildBuyerRow();

    auto *spinnerPage = new QWidget;
    auto *spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->addStretch();
    spinnerRow->addWidget(new Spinner(spinnerPage, 28));
    spinnerRow->addStretch();
    stack_->addWidget(spinnerPage);

    stack_->addWidget(buildLinesPage(lines));
    body()->addWidget(stack_);

    buildActions();

    detach(this, loadPrices());
}

// Whose demand is converted.
void ConvertToPurchaseDialog::buildBuyerRow()
{
    auto *buyerRow = new QHBoxLayout;
    buyerRow->setSpacing(8);
    auto *personIcon = new IconLabel(Icons::icon("person"_icon, 18, &ThemeColors::primary), 18);
    personIcon->setObjectName(u"convertBuyerIcon"_s);
    buyerRow->addWidget(personIcon);
    auto *buyer = new QLabel(buyerLabel_);
    buyer->setObjectName(u"convertBuyerLabel"_s);
    buyer->setAccessibleName(u"Buyer: "_s + buyerLabel_);
    buyerRow->addWidget(buyer, 1);
    body()->addLayout(buyerRow);
    AppTheme::follow(this, [buyer] {
        buyer->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(AppTheme::current().primary.name()));
    });
}

// The lines under their column headings.
QWidget *ConvertToPurchaseDialog::buildLinesPage(const QList<ConvertLineInput> &lines)
{
    auto *linesPage = new QWidget;
    auto *linesColumn = new QVBoxLayout(linesPage);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(6);
    auto *heading = new QGridLayout;
    heading->setColumnStretch(0, 5);
    heading->setColumnStretch(1, 3);
    heading->setColumnStretch(2, 3);
    const QStringList headings{u"Item"_s, u"Quantity"_s, u"Purchase Price"_s};
    QList<QLabel *> headingLabels;
    for (int i = 0; i < headings.size(); ++i) {
        auto *label = new QLabel(headings.at(i));
        heading->addWidget(label, 0, i);
        headingLabels << label;
    }
    linesColumn->addLayout(heading);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    linesColumn->addWidget(divider);
    AppTheme::follow(this, [headingLabels, divider] {
        const ThemeColors &c = AppTheme::current();
        for (QLabel *label : headingLabels)
            label->setStyleSheet(u"font-weight: 600; color: %1;"_s.arg(c.onSurfaceVariant.name()));
        divider->setStyleSheet(u"color: %1;"_s.arg(c.outlineVariant.name()));
    });
    linesColumn->addWidget(buildLineList(lines));
    return linesPage;
}

// One row per line: the item, its quantity and its purchase price, both editable; Enter in
// either converts.
QScrollArea *ConvertToPurchaseDialog::buildLineList(const QList<ConvertLineInput> &lines)
{
    auto *list = new QWidget;
    auto *grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 4, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 3);
    for (int i = 0; i < lines.size(); ++i) {
        const ConvertLineInput &input = lines.at(i);
        EditableLine line{input, new QLineEdit(formatQty(input.quantity)), new QLineEdit(u"0.00"_s)};
        auto *name = new QLabel(input.itemName);
        name->setFont(weightedFont(QFont::Medium));
        name->setWordWrap(true);
        grid->addWidget(name, i, 0);
        line.quantity->setObjectName(u"convertQuantity%1"_s.arg(i));
        line.quantity->setAccessibleName(u"Quantity of %1 (%2)"_s.arg(input.itemName, input.unit));
        line.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        grid->addWidget(affixed(line.quantity, {}, input.unit), i, 1);
        line.price->setObjectName(u"convertPrice%1"_s.arg(i));
        line.price->setAccessibleName(u"Purchase price of %1 in rupees"_s.arg(input.itemName));
        line.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        grid->addWidget(affixed(line.price, u"₹ "_s, {}), i, 2);
        connect(line.quantity, &QLineEdit::returnPressed, this, [this] { detach(this, convert()); });
        connect(line.price, &QLineEdit::returnPressed, this, [this] { detach(this, convert()); });
        lines_.append(line);
    }
    grid->setRowStretch(int(lines.size()), 1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"convertLines"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setFocusPolicy(Qt::NoFocus);
    const int lineHeight = list->sizeHint().height();
    scroll->setFixedHeight(std::min(280, lineHeight + 4));
    return scroll;
}

void ConvertToPurchaseDialog::buildActions()
{
    cancel_ = addTextAction(u"Cancel"_s);
    cancel_->setObjectName(u"convertCancelButton"_s);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    convertButton_->setObjectName(u"convertButton"_s);
    convertButton_->setFilled(true);
    convertButton_->setAutoDefault(false);
    convertButton_->setIcon(Icons::icon("shopping_cart"_icon, 18, &ThemeColors::onPrimary));
    convertButton_->setEnabled(false);
    addAction(convertButton_);
    addSubmitShortcut(this, convertButton_);
    connect(convertButton_, &QPushButton::clicked, this, [this] { detach(this, convert()); });
}

QCoro::Task<> ConvertToPurchaseDialog::loadPrices()
{
    QList<qint64> itemIds;
    for (const EditableLine &line : std::as_const(lines_))
        itemIds.append(line.input.itemId);
    QPointer<ConvertToPurchaseDialog> self(this);
    auto task = Providers::demand().getLastPurchasePrices(itemIds);
    const auto prices = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    for (EditableLine &line : lines_)
        line.price->setText(QString::number(prices ? prices->value(line.input.itemId, 0.0) : 0.0, 'f', 2));
    loading_ = false;
    stack_->setCurrentIndex(1);
    convertButton_->setEnabled(true);
    if (!lines_.isEmpty())
        lines_.first().quantity->setFocus();
}

void ConvertToPurchaseDialog::setConverting(bool converting)
{
    convertButton_->setBusy(converting);
    cancel_->setEnabled(!converting);
    for (EditableLine &line : lines_) {
        line.quantity->setEnabled(!converting);
        line.price->setEnabled(!converting);
    }
}

QCoro::Task<> ConvertToPurchaseDialog::convert()
{
    if (loading_ || convertButton_->isBusy())
        co_return;
    QList<ConvertLine> purchases;
    for (const EditableLine &line : std::as_const(lines_)) {
        const auto quantity = readNumber(line.quantity->text());
        const auto price = readNumber(line.price->text());
        if (!quantity || *quantity <= 0 || !price || *price < 0) {
            showMessage(this, u"Invalid qty or price for \"%1\""_s.arg(line.input.itemName));
            co_return;
        }
        purchases.append({line.input.itemId, *quantity, *price});
    }
    QPointer<ConvertToPurchaseDialog> self(this);
    setConverting(true);
    auto task = Providers::demand().convertToPurchases(purchases, buyerLabel_, todayStr(), entryIds_);
    const auto lots = co_await storeCall(this, std::move(task),
                                         [this](const QString &error) { showMessage(this, u"Error: "_s + error); });
    if (!self)
        co_return;
    if (lots) {
        accept();
        co_return;
    }
    setConverting(false);
}
