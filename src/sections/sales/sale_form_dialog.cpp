#include "sections/sales/sale_form_dialog.h"

#include "providers/auth_provider.h"
#include "providers/business_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/day_close_provider.h"
#include "providers/held_bill_provider.h"
#include "providers/providers.h"
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/sales/credit_check.h"
#include "sections/sales/payment_panel.h"
#include "sections/sales/return_dialog.h"
#include "sections/sales/sale_cart_model.h"
#include "sections/sales/sale_delegates.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/alert_label.h"
#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/message_bar.h"
#include "widgets/scan_listener.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *chip(const QString &objectName, bool highlighted)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setProperty("highlighted", highlighted);
    label->setTextFormat(Qt::RichText);
    return label;
}

void setDemiBold(QLabel *label)
{
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
}

QString chipText(const QString &caption, const QString &value)
{
    return u"<span style=\"font-size:small\">%1</span>&nbsp;&nbsp;<b>%2</b>"_s.arg(caption.toHtmlEscaped(),
                                                                                   value.toHtmlEscaped());
}

} // namespace

SaleFormDialog::SaleFormDialog(QWidget *context)
    : CardDialog(context, QString(), 860)
    , buyer_(new QComboBox)
    , date_(new DateField(QDate::currentDate(), QDate(2020, 1, 1), u"dd MMM yyyy"_s, u"Sale date"_s))
    , itemPicker_(new QComboBox)
    , dayClosed_(new AlertLabel)
    , scanError_(new AlertLabel)
    , lotArea_(new QStackedWidget)
    , lotsBusy_(new QProgressBar)
    , noStock_(new QLabel)
    , lotPicker_(new QComboBox)
    , lotRow_(new QWidget)
    , costChip_(chip(u"costChip"_s, false))
    , marginChip_(chip(u"marginChip"_s, false))
    , priceChip_(chip(u"salePriceChip"_s, true))
    , quantity_(new QLineEdit(u"1"_s))
    , quantityUnit_(new QLabel)
    , maxHint_(new QLabel)
    , cartCount_(new QLabel)
    , returned_(new QLabel)
    , cartArea_(new QStackedWidget)
    , till_(new SaleTill(this))
    , cart_(new SaleCartModel(till_, this))
    , cartTable_(new StockTable)
    , total_(new QLabel)
    , payment_(new PaymentPanel)
    , notes_(new TextField(u"Notes (optional)"_s))
    , complete_(new BusyButton(u"Complete Sale"_s))
{
    setObjectName(u"saleFormDialog"_s);
    setWindowTitle(u"New Sale"_s);
    buildHeader();
    buildPickerPanel();
    buildCart();
    buildPaymentAndActions();
    connectKeysAndSignals();

    fillItems();
    fillBuyers();
    readLastClose();
    redraw();
    itemPicker_->setFocus();

    QPointer<SaleFormDialog> self(this);
    if (!Providers::auth().showZeroStockItems()) {
        detach(this, [](QPointer<SaleFormDialog> form) -> QCoro::Task<> {
            auto read = Providers::sale().itemIdsWithStock();
            const std::optional<QSet<qint64>> ids = co_await storeCall(form, std::move(read));
            if (form && ids) {
                form->till_->setStockedIds(*ids);
                form->fillItems();
            }
        }(self));
    }
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::buyer().isLoaded()) {
            auto load = Providers::buyer().load();
            detach(this, std::move(load));
        }
        if (!Providers::catalog().isLoaded()) {
            auto load = Providers::catalog().load();
            detach(this, std::move(load));
        }
        if (!Providers::dayClose().isLoaded() && !Providers::dayClose().isLoading()) {
            auto load = Providers::dayClose().load();
            detach(this, std::move(load));
        }
    });
}

// Title, buyer and date.
void SaleFormDialog::buildHeader()
{
    const ThemeColors &c = AppTheme::current();
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *title = new QLabel(u"New Sale"_s);
    title->setObjectName(u"saleFormTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto *buyerIcon = new QLabel;
    buyerIcon->setPixmap(Icons::pixmap("person"_icon, 20, c.onSurfaceVariant));
    header->addWidget(buyerIcon);
    buyer_->setObjectName(u"saleBuyerPicker"_s);
    buyer_->setAccessibleName(u"Buyer"_s);
    buyer_->setToolTip(u"Buyer"_s);
    buyer_->setFixedWidth(220);
    header->addWidget(buyer_);
    date_->setObjectName(u"saleDateField"_s);
    header->addWidget(date_);
    body()->addLayout(header);
    // Why the day takes no sale, under the date.
    dayClosed_->setObjectName(u"saleDayClosed"_s);
    dayClosed_->setWordWrap(false);
    body()->addWidget(dayClosed_, 0, Qt::AlignRight);
}

// Item and lot pickers; once a lot is chosen, its prices, the quantity and "Add to Sale".
void SaleFormDialog::buildPickerPanel()
{
    const ThemeColors &c = AppTheme::current();
    auto *panel = new QFrame;
    panel->setObjectName(u"addItemPanel"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setStyleSheet(u"QFrame#addItemPanel { background: %1; border: 1px solid %2; border-radius: 12px; }"
                         " QLabel#costChip, QLabel#marginChip, QLabel#salePriceChip { border-radius: 8px;"
                         " padding: 4px 10px; background: %3; color: %4; }"
                         " QLabel#salePriceChip { background: %5; color: %6; }"_s.arg(
                             c.surfaceContainerLow.name(), c.outlineVariant.name(), c.surfaceContainerHigh.name(),
                             c.onSurface.name(), c.primaryContainer.name(), c.onPrimaryContainer.name()));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 12, 16, 12);
    panelColumn->setSpacing(10);
    auto *panelTitle = new QLabel(u"Add Item"_s);
    panelTitle->setObjectName(u"addItemTitle"_s);
    setDemiBold(panelTitle);
    panelColumn->addWidget(panelTitle);

    panelColumn->addLayout(buildPickRow(panel));
    buildLotDetails();
    panelColumn->addWidget(lotRow_);
    body()->addWidget(panel);
}

// The item picker (with why a scanned code added nothing) beside the lot picker, which shows
// nothing, the lots loading, "no stock" or the lots.
QHBoxLayout *SaleFormDialog::buildPickRow(QWidget *panel)
{
    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(12);
    auto *itemColumn = new QVBoxLayout;
    itemColumn->setSpacing(4);
    itemPicker_->setObjectName(u"saleItemPicker"_s);
    itemPicker_->setAccessibleName(u"Select Item"_s);
    itemPicker_->setEditable(true);
    itemPicker_->setInsertPolicy(QComboBox::NoInsert);
    itemPicker_->lineEdit()->setPlaceholderText(u"Type to search items"_s);
    // The field the keyboard is in: a reader names it as the picker.
    itemPicker_->lineEdit()->setAccessibleName(u"Select Item"_s);
    itemPicker_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    itemPicker_->completer()->setFilterMode(Qt::MatchContains);
    itemPicker_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    itemColumn->addWidget(captionLabel(u"Select Item"_s, panel, itemPicker_));
    itemColumn->addWidget(itemPicker_);
    // Why a scanned code added nothing.
    scanError_->setObjectName(u"scanError"_s);
    itemColumn->addWidget(scanError_);
    pickRow->addLayout(itemColumn, 1);

    auto *lotColumn = new QVBoxLayout;
    lotColumn->setSpacing(4);
    auto *lotCaption = captionLabel(u"Purchase Lot"_s, panel, lotPicker_);
    lotColumn->addWidget(lotCaption);
    lotArea_->setObjectName(u"lotArea"_s);
    lotArea_->addWidget(new QWidget); // nothing while no item is chosen
    lotsBusy_->setObjectName(u"lotsLoading"_s);
    lotsBusy_->setAccessibleName(u"Loading lots"_s);
    lotsBusy_->setRange(0, 0);
    lotsBusy_->setMaximumHeight(4);
    lotsBusy_->setTextVisible(false);
    auto *busyHolder = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyHolder);
    busyLayout->addWidget(lotsBusy_, 0, Qt::AlignVCenter);
    lotArea_->addWidget(busyHolder);
    noStock_->setObjectName(u"noStockWarning"_s);
    noStock_->setTextFormat(Qt::RichText);
    noStock_->setText(u"No stock available. Record a purchase first."_s);
    noStock_->setAccessibleName(noStock_->text());
    noStock_->setStyleSheet(u"QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                            " padding: 6px 10px; }"_s.arg(AppTheme::tint(StatusColors::Orange).name(),
                                                          AppTheme::darkText(StatusColors::Orange).name(),
                                                          StatusColors::Orange.name()));
    lotArea_->addWidget(noStock_);
    lotPicker_->setObjectName(u"saleLotPicker"_s);
    lotPicker_->setAccessibleName(u"Purchase Lot"_s);
    lotPicker_->setPlaceholderText(u"Choose lot..."_s);
    lotPicker_->setItemDelegate(new LotDelegate(lotPicker_));
    lotPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lotPicker_->setMinimumContentsLength(30);
    lotArea_->addWidget(lotPicker_);
    lotColumn->addWidget(lotArea_);
    pickRow->addLayout(lotColumn, 2);
    return pickRow;
}

// The chips, the quantity and "Add to Sale", shown once a lot is chosen.
void SaleFormDialog::buildLotDetails()
{
    lotRow_->setObjectName(u"lotDetailsRow"_s);
    auto *detailRow = new QHBoxLayout(lotRow_);
    detailRow->setContentsMargins(0, 0, 0, 0);
    detailRow->setSpacing(10);
    detailRow->addWidget(costChip_);
    detailRow->addWidget(marginChip_);
    detailRow->addWidget(priceChip_);
    detailRow->addStretch(1);
    auto *qtyColumn = new QVBoxLayout;
    qtyColumn->setSpacing(2);
    qtyColumn->addWidget(captionLabel(u"Qty"_s, lotRow_, quantity_));
    auto *qtyRow = new QHBoxLayout;
    qtyRow->setSpacing(4);
    quantity_->setObjectName(u"saleQuantityField"_s);
    quantity_->setAccessibleName(u"Qty"_s);
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantity_->setFixedWidth(80);
    qtyRow->addWidget(quantity_);
    quantityUnit_->setObjectName(u"saleQuantityUnit"_s);
    quantityUnit_->setProperty("role", u"caption"_s);
    qtyRow->addWidget(quantityUnit_);
    qtyColumn->addLayout(qtyRow);
    maxHint_->setObjectName(u"saleQuantityHint"_s);
    maxHint_->setProperty("role", u"caption"_s);
    qtyColumn->addWidget(maxHint_);
    qtyColumn->setAlignment(Qt::AlignTop);
    auto *qtyHolder = new QWidget;
    qtyHolder->setFixedWidth(110);
    qtyHolder->setLayout(qtyColumn);
    qtyColumn->setContentsMargins(0, 0, 0, 0);
    detailRow->addWidget(qtyHolder);
    auto *addButton = new QPushButton(u"Add to Sale"_s);
    addButton->setObjectName(u"addToSaleButton"_s);
    addButton->setAutoDefault(false);
    addButton->setToolTip(u"Add to Sale (Enter in Qty)"_s);
    detailRow->addWidget(addButton, 0, Qt::AlignVCenter);
    connect(addButton, &QPushButton::clicked, this, &SaleFormDialog::addToCart);
}

// The cart's heading with its count, and the cart or, while it is empty, a hint.
void SaleFormDialog::buildCart()
{
    const ThemeColors &c = AppTheme::current();
    // An exchange's goods given back, before the new cart.
    returned_->setObjectName(u"exchangeReturned"_s);
    returned_->setTextFormat(Qt::RichText);
    returned_->setWordWrap(true);
    returned_->setMargin(8);
    returned_->setStyleSheet(
        u"QLabel#exchangeReturned { border: 1px solid %1; border-radius: 8px; }"_s.arg(c.outlineVariant.name()));
    returned_->hide();
    body()->addWidget(returned_);
    auto *cartHeader = new QHBoxLayout;
    auto *cartLabel = new QLabel(u"Sale Items"_s);
    setDemiBold(cartLabel);
    cartHeader->addWidget(cartLabel);
    cartCount_->setObjectName(u"cartCountBadge"_s);
    cartCount_->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 8px; }"_s.arg(
        c.primary.name(), c.onPrimary.name()));
    cartHeader->addWidget(cartCount_);
    cartHeader->addStretch(1);
    body()->addLayout(cartHeader);

    auto *emptyCart = new QFrame;
    emptyCart->setObjectName(u"emptyCart"_s);
    emptyCart->setFixedHeight(160);
    emptyCart->setStyleSheet(
        u"QFrame#emptyCart { border: 1px dashed %1; border-radius: 12px; }"_s.arg(c.outlineVariant.name()));
    auto *emptyColumn = new QVBoxLayout(emptyCart);
    emptyColumn->setAlignment(Qt::AlignCenter);
    auto *cartIcon = new QLabel;
    cartIcon->setPixmap(Icons::pixmap("shopping_cart"_icon, 36, c.onSurfaceVariant));
    cartIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(cartIcon);
    auto *emptyText = new QLabel(u"No items added yet"_s);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    auto *emptyHint = new QLabel(u"Select an item above and click \"Add to Sale\""_s);
    emptyHint->setProperty("role", u"caption"_s);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyHint);
    cartArea_->addWidget(emptyCart);

    auto *cartCard = new QWidget;
    auto *cartColumn = new QVBoxLayout(cartCard);
    cartColumn->setContentsMargins(0, 0, 0, 0);
    cartColumn->setSpacing(6);
    cartTable_->setObjectName(u"saleCartTable"_s);
    cartTable_->setAccessibleName(u"Sale Items"_s);
    cartTable_->setModel(cart_);
    fitCartColumns();
    cartTable_->setSelectionBehavior(QAbstractItemView::SelectItems);
    cartTable_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cartTable_->setItemDelegateForColumn(SaleCartModel::Quantity, new QuantityDelegate(cartTable_));
    // Delete on a line, its context menu or its icon takes it out.
    cartTable_->setRowActions(SaleCartModel::Remove, {{SaleCartModel::RemoveAction, "close"_icon, &ThemeColors::error,
                                                       u"Remove"_s, QKeySequence(QKeySequence::Delete)}});
    cartTable_->setMaximumHeight(200);
    cartColumn->addWidget(tableCard(cartTable_));
    total_->setObjectName(u"saleTotal"_s);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cartColumn->addWidget(total_);
    cartArea_->addWidget(cartCard);
    body()->addWidget(cartArea_);
}

// Payment, notes and the dialog's buttons.
void SaleFormDialog::buildPaymentAndActions()
{
    const ThemeColors &c = AppTheme::current();
    body()->addWidget(payment_);
    // "Received" is one Tab from the cart.
    QWidget::setTabOrder(cartTable_, payment_->firstField());
    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    notes_->setObjectName(u"saleNotesField"_s);
    notes_->setLeadingIcon("edit"_icon);
    footer->addWidget(notes_, 1);
    body()->addLayout(footer);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    cancel->setObjectName(u"saleCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &SaleFormDialog::reject);
    heldBills_ = addTextAction(u"Held bills"_s);
    heldBills_->setObjectName(u"heldBillsButton"_s);
    heldBills_->setToolTip(u"Held bills (Shift+F12)"_s);
    heldBills_->setAccessibleName(u"Held bills"_s);
    heldBills_->setAccessibleDescription(u"Shift+F12: recall a held bill into the empty cart"_s);
    connect(heldBills_, &QPushButton::clicked, this, [this] { detach(this, recallHeldBill()); });
    hold_ = addTextAction(u"Hold"_s);
    hold_->setObjectName(u"holdBillButton"_s);
    hold_->setToolTip(u"Hold (F12)"_s);
    hold_->setAccessibleName(u"Hold"_s);
    hold_->setAccessibleDescription(u"F12: park the cart under a name and free the till"_s);
    connect(hold_, &QPushButton::clicked, this, [this] { detach(this, holdBill()); });
    auto *exchange = addTextAction(u"Exchange"_s);
    exchange->setObjectName(u"exchangeTillButton"_s);
    exchange->setToolTip(u"Exchange (F11)"_s);
    exchange->setAccessibleName(u"Exchange"_s);
    exchange->setAccessibleDescription(u"F11: take goods back against a receipt and sell the cart for the difference"_s);
    connect(exchange, &QPushButton::clicked, this, [this] { detach(this, startExchange()); });
    auto *shortcutHint = new QLabel(u"Ctrl+Enter"_s);
    shortcutHint->setObjectName(u"completeShortcutHint"_s);
    shortcutHint->setProperty("role", u"caption"_s);
    actions()->addWidget(shortcutHint);
    complete_->setObjectName(u"completeSaleButton"_s);
    complete_->setFilled(true);
    complete_->setAutoDefault(false);
    complete_->setToolTip(u"Complete Sale (Ctrl+Enter)"_s);
    complete_->setIcon(Icons::icon("check_circle"_icon, 18, c.onPrimary));
    addAction(complete_);
}

void SaleFormDialog::connectKeysAndSignals()
{
    // Keyboard: Enter moves on, Ctrl+Enter completes, Delete takes a cart line out.
    // Enter in the item picker; with the completer's list open the key reaches the field
    // directly, so the signal is the one path that always comes.
    connect(itemPicker_->lineEdit(), &QLineEdit::returnPressed, this, &SaleFormDialog::itemTextEntered);
    connect(itemPicker_->lineEdit(), &QLineEdit::textEdited, scanError_, &QLabel::hide);
    // A scan wherever the focus is; the item picker reads codes from its own Enter.
    auto *scans = new ScanListener(this, ScanListener::Reach::Everywhere);
    scans->exclude(itemPicker_);
    connect(scans, &ScanListener::keysStarting, this, &SaleFormDialog::keepFields);
    connect(scans, &ScanListener::scanned, this, [this](const QString &code) {
        putBackFields();
        detach(this, scanCode(code));
    });
    lotPicker_->installEventFilter(this);
    cartTable_->installEventFilter(this);
    quantity_->installEventFilter(this);
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { detach(this, save()); });
    }
    // F6 to F10 choose the payment: holding a bill takes F12.
    auto *hold = new QShortcut(QKeySequence(Qt::Key_F12), this);
    hold->setObjectName(u"holdBillShortcut"_s);
    connect(hold, &QShortcut::activated, this, [this] { detach(this, holdBill()); });
    auto *recall = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
    recall->setObjectName(u"heldBillsShortcut"_s);
    connect(recall, &QShortcut::activated, this, [this] { detach(this, recallHeldBill()); });
    auto *exchange = new QShortcut(QKeySequence(Qt::Key_F11), this);
    exchange->setObjectName(u"exchangeTillShortcut"_s);
    connect(exchange, &QShortcut::activated, this, [this] { detach(this, startExchange()); });
    // Discounts by keyboard: F4 on the line chosen in the cart, Shift+F4 on the bill.
    // The shop's tax settings price the cart as the store will; read once if not yet read.
    const auto readTax = [this] {
        if (const std::optional<Business> &b = Providers::business().business())
            till_->setTaxSettings(b->taxSettings(), b->roundToRupee);
        redraw();
    };
    connect(&Providers::business(), &BusinessProvider::changed, this, readTax);
    if (Providers::business().isLoaded())
        readTax();
    else
        detach(this, Providers::business().load());
    auto *lineDiscount = new QShortcut(QKeySequence(Qt::Key_F4), this);
    lineDiscount->setObjectName(u"lineDiscountShortcut"_s);
    connect(lineDiscount, &QShortcut::activated, this, [this] { askDiscount(false); });
    auto *billDiscount = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4), this);
    billDiscount->setObjectName(u"billDiscountShortcut"_s);
    connect(billDiscount, &QShortcut::activated, this, [this] { askDiscount(true); });
    const QString discountHint = u"F4: discount on the line chosen; Shift+F4: discount on the bill"_s;
    cartTable_->setToolTip(cartTable_->toolTip().isEmpty() ? discountHint
                                                           : cartTable_->toolTip() + u'\n' + discountHint);
    cartTable_->setAccessibleDescription(cartTable_->accessibleDescription().isEmpty()
                                             ? discountHint
                                             : cartTable_->accessibleDescription() + u' ' + discountHint);

    connect(itemPicker_, &QComboBox::activated, this, [this](int index) {
        if (!filling_)
            chooseItem(index);
    });
    connect(lotPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_)
            chooseLot(index);
    });
    connect(quantity_, &QLineEdit::textChanged, this, &SaleFormDialog::redraw);
    connect(cartTable_, &StockTable::rowActionTriggered, this,
            [this](const QModelIndex &index, int) { removeLine(index.row()); });
    connect(till_, &SaleTill::cartChanged, this, &SaleFormDialog::redraw);
    connect(complete_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(buyer_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(&Providers::buyer(), &BuyerProvider::changed, this, &SaleFormDialog::fillBuyers);
    connect(&Providers::catalog(), &CatalogProvider::changed, this, &SaleFormDialog::fillItems);
    connect(&Providers::dayClose(), &DayCloseProvider::changed, this, &SaleFormDialog::readLastClose);
    connect(date_, &QDateEdit::dateChanged, this, &SaleFormDialog::showDayState);
}

SaleFormDialog::~SaleFormDialog() = default;

const QList<Item> &SaleFormDialog::offeredItems() const
{
    return till_->offeredItems();
}

void SaleFormDialog::fillItems()
{
    till_->setCatalog(Providers::catalog().items());
    filling_ = true;
    const QString typed = itemPicker_->currentText();
    itemPicker_->clear();
    for (const Item &i : till_->offeredItems())
        itemPicker_->addItem(i.name, i.id);
    const int keep = till_->item() ? till_->offeredRow(till_->item()->id) : -1;
    itemPicker_->setCurrentIndex(keep);
    if (keep < 0)
        itemPicker_->setEditText(typed);
    filling_ = false;
}

void SaleFormDialog::fillBuyers()
{
    const QVariant chosen = buyer_->currentData();
    filling_ = true;
    buyer_->clear();
    buyer_->addItem(u"— None —"_s);
    for (const Buyer &b : Providers::buyer().buyers())
        buyer_->addItem(b.name, b.id);
    const int at = chosen.isValid() ? buyer_->findData(chosen) : 0;
    buyer_->setCurrentIndex(std::max(0, at));
    filling_ = false;
}

void SaleFormDialog::chooseItem(int offeredIndex)
{
    const bool read = till_->chooseItem(offeredIndex);
    if (!read && till_->item())
        return;
    filling_ = true;
    lotPicker_->clear();
    if (read && itemPicker_->currentIndex() != offeredIndex)
        itemPicker_->setCurrentIndex(offeredIndex);
    filling_ = false;
    if (read)
        detach(this, loadLots(till_->item()->id));
    redraw();
}

void SaleFormDialog::itemTextEntered()
{
    // Enter in the picker: the item named exactly, else the first whose name contains the text.
    const QString text = itemPicker_->currentText().trimmed();
    if (text.isEmpty())
        return;
    // A scanner types the code and Enter.
    if (Providers::catalog().mayBeCode(text)) {
        detach(this, scanCode(text));
        return;
    }
    const int found = till_->findItem(text);
    if (found < 0) {
        // Shaped like a code, with a digit in it: a scan of a code the catalog does not have.
        if (itemCodeError(text).isEmpty() &&
            std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
            scanRefused(u"No item with code %1"_s.arg(text));
        else
            showMessage(this, u"No item matches \"%1\""_s.arg(text));
        return;
    }
    // The list of a completing picker closes; an inline completer has none.
    if (QCompleter *completer = itemPicker_->completer();
        completer && completer->completionMode() == QCompleter::PopupCompletion)
        completer->popup()->hide();
    chooseItem(found);
}

void SaleFormDialog::scanRefused(const QString &reason)
{
    scanError_->say(reason);
    QApplication::beep();
    itemPicker_->lineEdit()->selectAll();
    itemPicker_->setFocus();
}

QCoro::Task<> SaleFormDialog::scanCode(QString code)
{
    QPointer<SaleFormDialog> self(this);
    std::optional<ScannedCode> scanned = Providers::catalog().heldCode(code);
    if (!scanned) {
        scanned = co_await storeCall(this, Providers::catalog().lookupCode(code));
        if (!self || !scanned)
            co_return;
    }
    if (!scanned->found()) {
        scanRefused(scanned->error);
        co_return;
    }
    const std::optional<Item> item = scanned->item;
    // The picker is ready for the next scan at once; the line follows its lots.
    scanError_->hide();
    if (QCompleter *completer = itemPicker_->completer(); completer && completer->popup())
        completer->popup()->hide();
    filling_ = true;
    itemPicker_->setCurrentIndex(-1);
    itemPicker_->clearEditText();
    filling_ = false;
    itemPicker_->setFocus();
    auto read = Providers::sale().lotsForSale(item->id);
    const std::optional<QList<PurchaseLot>> lots = co_await storeCall(this, std::move(read));
    if (!self || !lots)
        co_return;
    int row = -1;
    if (const QString refusal = till_->addOneOf(*item, *lots, &row, scanned->quantity); !refusal.isEmpty()) {
        scanRefused(refusal);
        co_return;
    }
    cartTable_->scrollTo(cart_->index(row, SaleCartModel::ItemName));
    redraw();
}

QCoro::Task<> SaleFormDialog::loadLots(qint64 itemId)
{
    QPointer<SaleFormDialog> self(this);
    const quint64 request = till_->lotRequest();
    auto read = Providers::sale().lotsForSale(itemId);
    const std::optional<QList<PurchaseLot>> lots = co_await storeCall(this, std::move(read));
    // Another item was chosen meanwhile: its own read answers.
    if (!self || !till_->setLots(request, lots.value_or(QList<PurchaseLot>{})))
        co_return;
    filling_ = true;
    lotPicker_->clear();
    for (const PurchaseLot &lot : till_->lots()) {
        lotPicker_->addItem(lotText(lot));
        lotPicker_->setItemData(lotPicker_->count() - 1, QVariant::fromValue(lot), LotRole);
        lotPicker_->setItemData(lotPicker_->count() - 1, lotText(lot), Qt::AccessibleTextRole);
        // Shown, with its date, but not offered: the list and the arrows pass over it.
        if (isExpired(lot.expiryDate, QDate::currentDate()))
            if (auto *entries = qobject_cast<QStandardItemModel *>(lotPicker_->model()))
                entries->item(lotPicker_->count() - 1)->setEnabled(false);
    }
    lotPicker_->setCurrentIndex(till_->lotRow());
    filling_ = false;
    if (till_->lot())
        quantity_->setText(u"1"_s);
    // The lots page is shown first: a hidden field takes no focus.
    redraw();
    if (till_->lot()) {
        quantity_->setFocus();
        quantity_->selectAll();
    } else if (!till_->lots().isEmpty()) {
        lotPicker_->setFocus();
    }
}

void SaleFormDialog::chooseLot(int index)
{
    if (const QString refusal = till_->chooseLot(index); !refusal.isEmpty()) {
        showMessage(this, refusal);
        const QSignalBlocker block(lotPicker_);
        lotPicker_->setCurrentIndex(-1);
    } else if (till_->lot()) {
        quantity_->setText(u"1"_s);
    }
    redraw();
}

void SaleFormDialog::addToCart()
{
    if (!till_->item() || !till_->lot())
        return;
    if (const QString refusal = till_->addChosen(quantity_->text()); !refusal.isEmpty()) {
        showMessage(this, refusal);
        return;
    }
    filling_ = true;
    lotPicker_->clear();
    itemPicker_->setCurrentIndex(-1);
    itemPicker_->clearEditText();
    filling_ = false;
    quantity_->setText(u"1"_s);
    redraw();
    itemPicker_->setFocus();
}

void SaleFormDialog::removeLine(int row)
{
    if (row < 0 || row >= cart_->rowCount())
        return;
    till_->removeLine(row);
    // The focus stays in the cart on the line that took its place, or goes back to the picker.
    if (cart_->rowCount() > 0)
        cartTable_->setCurrentIndex(
            cartTable_->model()->index(std::min(row, cart_->rowCount() - 1), SaleCartModel::ItemName));
    else
        itemPicker_->setFocus();
}

QCoro::Task<> SaleFormDialog::save()
{
    if (saving_)
        co_return;
    if (const QString closed = till_->closedReason(date_->date()); !closed.isEmpty()) {
        showMessage(this, closed);
        co_return;
    }
    if (const QString problem = till_->cartProblem(); !problem.isEmpty()) {
        showMessage(this, problem);
        co_return;
    }
    if (const QString problem = exchange_ && differencePaise() <= 0 ? QString() : payment_->problem();
        !problem.isEmpty()) {
        showMessage(this, problem);
        QLineEdit *field = payment_->fieldToCorrect();
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        co_return;
    }
    QPointer<SaleFormDialog> self(this);
    saving_ = true;
    redraw();
    const QList<SaleLineItem> items = till_->saleLines();
    std::optional<qint64> buyerId;
    QString buyerName;
    if (buyer_->currentIndex() > 0) {
        buyerId = buyer_->currentData().toLongLong();
        buyerName = buyer_->currentText();
    }
    // An exchange's buyer pays only what the cart costs past the refund; none when it covers it.
    const SalePayments payment = exchange_ && differencePaise() <= 0 ? SalePayments{} : payment_->payment();
    const std::optional<bool> overLimit = co_await confirmCredit(this, buyerId, payment);
    if (!self)
        co_return;
    if (!overLimit) {
        saving_ = false;
        redraw();
        co_return;
    }
    // A discount past the operators' limit, or a line below its cost, needs an admin's word:
    // an admin at the till gives it by selling; anyone else asks an admin to sign here.
    std::optional<SaleSignature> signature;
    if (!Providers::auth().isAdmin() && needsSignature()) {
        signature = askSignature();
        if (!signature) {
            saving_ = false;
            showMessage(this, u"An admin must sign for this discount"_s);
            redraw();
            co_return;
        }
    }
    if (exchange_) {
        co_await saveExchange(buyerId, buyerName, payment, *overLimit, std::move(signature));
        co_return;
    }
    auto task = Providers::sale().addSaleTransaction(buyerId, buyerName, items, notes_->text().trimmed(),
                                                     date_->date().toString(u"yyyy-MM-dd"_s), payment, *overLimit,
                                                     till_->billDiscount(), std::move(signature), till_->billKey());
    const std::optional<QList<Sale>> recorded = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    saving_ = false;
    if (recorded) {
        sales_ = *recorded;
        // Sold: the bill it was recalled from is held no longer. Should that fail, the sale
        // stands and the failure is said; the held bill stays to be taken out by hand.
        if (recalledFrom_) {
            co_await storeCall(this, Providers::heldBills().remove(*recalledFrom_));
            if (!self)
                co_return;
        }
        accept();
        co_return;
    }
    // The failure is on the message bar; the cart stays for another try.
    redraw();
}

QCoro::Task<> SaleFormDialog::saveExchange(std::optional<qint64> buyerId, QString buyerName, SalePayments payment,
                                           bool overLimit, std::optional<SaleSignature> signature)
{
    QPointer<SaleFormDialog> self(this);
    ExchangeRequest request;
    request.giveBack = exchange_->request;
    request.sale.buyerId = buyerId;
    request.sale.buyerName = buyerName;
    request.sale.lines = till_->saleLines();
    request.sale.notes = notes_->text().trimmed();
    request.sale.difference = payment;
    request.sale.allowOverLimit = overLimit;
    request.sale.billDiscount = till_->billDiscount();
    auto task = Providers::returns().addExchange(std::move(request), std::move(signature));
    const std::optional<Exchange> done = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    saving_ = false;
    if (done) {
        sales_ = done->sale;
        exchangedFor_ = done->giveBack;
        accept();
        co_return;
    }
    redraw();
}

void SaleFormDialog::setExchange(ExchangeGiveBack giveBack)
{
    exchange_ = std::move(giveBack);
    setWindowTitle(u"Exchange"_s);
    if (auto *title = findChild<QLabel *>(u"saleFormTitle"_s))
        title->setText(u"Exchange"_s);
    // A return is dated today, and so is the sale written with it.
    date_->setDate(QDate::currentDate());
    date_->setEnabled(false);
    // An exchange is completed or cancelled here: not held, not joined by another.
    for (QPushButton *button : {hold_, heldBills_, findChild<QPushButton *>(u"exchangeTillButton"_s)})
        if (button)
            button->setEnabled(false);
    // The new sale is the same buyer's unless another is chosen.
    if (exchange_->buyerId)
        if (const int at = buyer_->findData(*exchange_->buyerId); at >= 0)
            buyer_->setCurrentIndex(at);
    QStringList lines;
    for (const GivenBackLine &line : std::as_const(exchange_->lines))
        lines << u"%1 %2 %3 &nbsp;<b>\u2212%4</b>"_s.arg(formatQty(line.quantity), line.itemUnit.toHtmlEscaped(),
                                                        line.itemName.toHtmlEscaped(),
                                                        formatCurrency(fromPaise(line.refundPaise)).toHtmlEscaped());
    returned_->setText(u"<b>Returned</b> against %1<br>%2<br>Refund %3"_s.arg(
        exchange_->request.transactionId.toHtmlEscaped(), lines.join(u"<br>"_s),
        formatCurrency(fromPaise(exchange_->refundPaise)).toHtmlEscaped()));
    QStringList spoken;
    for (const GivenBackLine &line : std::as_const(exchange_->lines))
        spoken << u"%1 %2 %3 minus %4"_s.arg(formatQty(line.quantity), line.itemUnit, line.itemName,
                                            formatCurrency(fromPaise(line.refundPaise)));
    returned_->setAccessibleName(u"Returned against %1: %2; refund %3"_s.arg(
        exchange_->request.transactionId, spoken.join(u", "_s), formatCurrency(fromPaise(exchange_->refundPaise))));
    returned_->show();
    redraw();
    itemPicker_->setFocus();
}

qint64 SaleFormDialog::differencePaise() const
{
    return till_->totalPaise() - (exchange_ ? exchange_->refundPaise : 0);
}

QCoro::Task<> SaleFormDialog::startExchange()
{
    if (saving_)
        co_return;
    if (exchange_) {
        showMessage(this, u"This till already takes goods back against %1"_s.arg(exchange_->request.transactionId));
        co_return;
    }
    QPointer<SaleFormDialog> self(this);
    bool ok = false;
    const QString number = QInputDialog::getText(this, u"Exchange"_s, u"Receipt number of the goods given back"_s,
                                                 QLineEdit::Normal, QString(), &ok)
                               .trimmed()
                               .toUpper();
    if (!self)
        co_return;
    activateWindow();
    if (!ok || number.isEmpty())
        co_return;
    auto choosing = runExchangeReturnDialog(this, number);
    std::optional<ExchangeGiveBack> giveBack = co_await choosing;
    if (!self || !giveBack)
        co_return;
    activateWindow();
    setExchange(std::move(*giveBack));
}

QCoro::Task<> SaleFormDialog::holdBill()
{
    if (saving_)
        co_return;
    if (exchange_) {
        showMessage(this, u"An exchange is completed or cancelled; it cannot be held"_s);
        co_return;
    }
    if (till_->lines().isEmpty()) {
        showMessage(this, u"Add at least one item to hold"_s);
        co_return;
    }
    QPointer<SaleFormDialog> self(this);
    bool ok = false;
    const QString suggested = buyer_->currentIndex() > 0 ? buyer_->currentText() : QString();
    const QString name =
        QInputDialog::getText(this, u"Hold"_s, u"Hold the bill under a name"_s, QLineEdit::Normal, suggested, &ok)
            .trimmed();
    if (!self)
        co_return;
    activateWindow();
    if (!ok)
        co_return;
    if (name.isEmpty()) {
        showMessage(this, u"Enter a name for the held bill"_s);
        co_return;
    }
    HeldBill bill;
    bill.name = name;
    if (buyer_->currentIndex() > 0)
        bill.buyerId = buyer_->currentData().toLongLong();
    bill.billDiscount = till_->billDiscount();
    bill.lines = till_->heldLines();
    const std::optional<HeldBill> held =
        co_await storeCall(this, Providers::heldBills().hold(std::move(bill), recalledFrom_));
    if (!self || !held)
        co_return;
    recalledFrom_.reset();
    till_->clearCart();
    till_->clearChoice();
    filling_ = true;
    itemPicker_->setCurrentIndex(-1);
    itemPicker_->clearEditText();
    lotPicker_->clear();
    filling_ = false;
    buyer_->setCurrentIndex(0);
    payment_->setAmounts({});
    notes_->setText({});
    redraw();
    itemPicker_->setFocus();
    showMessage(this, u"Bill held under %1"_s.arg(held->name));
}

QCoro::Task<> SaleFormDialog::recallHeldBill()
{
    if (saving_)
        co_return;
    if (exchange_) {
        showMessage(this, u"An exchange is completed or cancelled; a held bill waits for the next sale"_s);
        co_return;
    }
    if (!till_->lines().isEmpty()) {
        showMessage(this, u"Hold or complete the bill in the cart first"_s);
        co_return;
    }
    QPointer<SaleFormDialog> self(this);
    const std::optional<QList<HeldBill>> bills = co_await storeCall(this, Providers::heldBills().heldBills());
    if (!self || !bills)
        co_return;
    if (bills->isEmpty()) {
        showMessage(this, u"No bill is held"_s);
        co_return;
    }
    QStringList names;
    for (const HeldBill &b : *bills)
        names.append(u"%1 — %2 (held %3)"_s.arg(b.name,
                                                b.lines.size() == 1 ? u"1 line"_s : u"%1 lines"_s.arg(b.lines.size()),
                                                formatDate(b.heldAt.left(10)) + u' ' + b.heldAt.mid(11, 5)));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, u"Held bills"_s, u"Recall a held bill"_s, names, 0, false, &ok);
    if (!self)
        co_return;
    activateWindow();
    if (!ok || !till_->lines().isEmpty())
        co_return;
    const HeldBill &bill = bills->at(int(names.indexOf(chosen)));
    // Priced and checked as things stand now: the items as the catalog has them, their lots read again.
    QHash<qint64, Item> items;
    for (const Item &item : Providers::catalog().items())
        items.insert(item.id, item);
    QHash<qint64, QList<PurchaseLot>> lots;
    for (const HeldLine &line : bill.lines) {
        if (lots.contains(line.itemId) || !items.contains(line.itemId))
            continue;
        const std::optional<QList<PurchaseLot>> read =
            co_await storeCall(this, Providers::sale().lotsForSale(line.itemId));
        if (!self || !read)
            co_return;
        lots.insert(line.itemId, *read);
    }
    if (!till_->lines().isEmpty())
        co_return;
    const QStringList leftOut = till_->recall(bill.lines, bill.billDiscount, items, lots);
    recalledFrom_ = bill.id;
    buyer_->setCurrentIndex(0);
    if (bill.buyerId)
        if (const int row = buyer_->findData(*bill.buyerId); row >= 0)
            buyer_->setCurrentIndex(row);
    redraw();
    if (cart_->rowCount() > 0)
        cartTable_->setCurrentIndex(cart_->index(0, SaleCartModel::ItemName));
    itemPicker_->setFocus();
    showMessage(this,
                leftOut.isEmpty() ? u"Recalled %1"_s.arg(bill.name)
                                  : u"Recalled %1. %2"_s.arg(bill.name, leftOut.join(u". "_s)),
                leftOut.isEmpty() ? 4000 : 10000);
}

void SaleFormDialog::readLastClose()
{
    // This counter's newest close is the last day closed here; another counter's closes its own
    // drawer only.
    if (const std::optional<DayClose> last = Providers::dayClose().lastOwnClose())
        till_->setLastClose(last->closeDate, last->reopening.has_value());
    else
        till_->setLastClose({}, false);
    showDayState();
}

void SaleFormDialog::showDayState()
{
    const QString reason = till_->closedReason(date_->date());
    if (reason == dayClosed_->text())
        return;
    dayClosed_->say(reason);
    if (!reason.isEmpty())
        showMessage(this, reason);
    redraw();
}

bool SaleFormDialog::editQuantityByKey(QKeyEvent *key)
{
    // F2 or a figure typed on any cell of a line edits its quantity, typed over.
    const QModelIndex current = cartTable_->currentIndex();
    if (!current.isValid() || current.column() == SaleCartModel::Quantity || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    const QString text = key->text();
    const bool figure = text.size() == 1 && (text.at(0).isDigit() || text.at(0) == u'.');
    if (key->key() != Qt::Key_F2 && !figure)
        return false;
    cartTable_->setCurrentIndex(cartTable_->model()->index(current.row(), SaleCartModel::Quantity));
    QWidget *editor = QApplication::focusWidget();
    if (figure && editor && editor != cartTable_ && cartTable_->isAncestorOf(editor)) {
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text);
        QApplication::sendEvent(editor, &typed);
    }
    return true;
}

void SaleFormDialog::keepFields()
{
    kept_.buyer = buyer_->currentIndex();
    kept_.date = date_->date();
    kept_.lot = lotPicker_->currentIndex();
    kept_.quantity = quantity_->text();
    kept_.cartQuantities.clear();
    for (const CartLine &line : till_->lines())
        kept_.cartQuantities.append(line.quantityText);
    kept_.payment = payment_->amounts();
    kept_.notes = notes_->text();
}

void SaleFormDialog::putBackFields()
{
    if (buyer_->currentIndex() != kept_.buyer && kept_.buyer < buyer_->count())
        buyer_->setCurrentIndex(kept_.buyer);
    if (date_->date() != kept_.date)
        date_->setDate(kept_.date);
    // A lot picker's type-ahead may have chosen another lot (and set the quantity to 1).
    if (lotPicker_->currentIndex() != kept_.lot && kept_.lot < lotPicker_->count()) {
        filling_ = true;
        lotPicker_->setCurrentIndex(kept_.lot);
        filling_ = false;
        till_->chooseLot(kept_.lot);
    }
    if (quantity_->text() != kept_.quantity)
        quantity_->setText(kept_.quantity);
    for (int row = 0; row < kept_.cartQuantities.size() && row < till_->lines().size(); ++row)
        till_->setQuantityText(row, kept_.cartQuantities.at(row));
    payment_->setAmounts(kept_.payment);
    if (notes_->text() != kept_.notes)
        notes_->setText(kept_.notes);
    redraw();
}

std::optional<CardDialog::DiscardQuestion> SaleFormDialog::discardQuestion() const
{
    // A recorded sale has nothing left to lose.
    if (cart_->rowCount() == 0 || !sales_.isEmpty())
        return std::nullopt;
    const int n = cart_->rowCount();
    return DiscardQuestion{u"Discard Sale"_s,
                           u"Discard the %1 in the cart?"_s.arg(countText(n, u"item"_s, u"items"_s))};
}

bool SaleFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier);
        if (enter && watched == lotPicker_) {
            if (till_->lot()) {
                quantity_->setFocus();
                quantity_->selectAll();
            }
            return true;
        }
        if (enter && watched == quantity_) {
            addToCart();
            return true;
        }
        if (watched == cartTable_ && editQuantityByKey(key))
            return true;
    }
    return CardDialog::eventFilter(watched, event);
}

namespace {
// The cart's columns but the item's and the lot's: number, quantity, rate, amount, remove.
constexpr int CartNumberWidth = 36, CartQuantityWidth = 130, CartRateWidth = 110, CartAmountWidth = 120,
              CartRemoveWidth = 44, CartLotWidth = 150;
} // namespace

void SaleFormDialog::fitCartColumns()
{
    // The lot column grows to show a supplier's name in full, up to half of the room the item
    // names share with it; the item names take the rest.
    const QFontMetrics metrics(cartTable_->font());
    int lot = CartLotWidth;
    for (int row = 0; row < cart_->rowCount(); ++row)
        lot = std::max(lot, metrics.horizontalAdvance(cart_->index(row, SaleCartModel::Lot).data().toString()) + 28);
    const int room = cartTable_->viewport()->width() -
                     (CartNumberWidth + CartQuantityWidth + CartRateWidth + CartAmountWidth + CartRemoveWidth);
    lot = std::min(lot, std::max(CartLotWidth, room / 2));
    cartTable_->setColumnWidths(
        {CartNumberWidth, -1, lot, CartQuantityWidth, CartRateWidth, CartAmountWidth, CartRemoveWidth});
}

void SaleFormDialog::redraw()
{
    fitCartColumns();
    // The lot area: nothing, loading, no stock, or the lots.
    const std::optional<Item> &item = till_->item();
    const std::optional<PurchaseLot> &lot = till_->lot();
    if (!item)
        lotArea_->setCurrentIndex(0);
    else if (till_->lotsLoading())
        lotArea_->setCurrentIndex(1);
    else if (till_->lots().isEmpty())
        lotArea_->setCurrentIndex(2);
    else
        lotArea_->setCurrentIndex(3);
    lotRow_->setVisible(item && lot);
    if (item && lot) {
        const QString unit = lot->unit;
        costChip_->setText(chipText(u"Cost"_s, formatCurrency(lot->purchasePrice) + u'/' + unit));
        marginChip_->setText(chipText(u"Margin"_s, QString::number(item->profitMargin, 'f', 1) + u'%'));
        priceChip_->setText(chipText(u"Sale Price"_s, formatCurrency(listRate(*item, *lot)) + u'/' + unit));
        costChip_->setAccessibleName(u"Cost %1/%2"_s.arg(formatCurrency(lot->purchasePrice), unit));
        marginChip_->setAccessibleName(u"Margin %1%"_s.arg(QString::number(item->profitMargin, 'f', 1)));
        priceChip_->setAccessibleName(u"Sale Price %1/%2"_s.arg(formatCurrency(listRate(*item, *lot)), unit));
        quantityUnit_->setText(unit);
        maxHint_->setText(u"Max: "_s + formatQty(till_->availableForLot(*lot)));
        quantity_->setAccessibleDescription(maxHint_->text());
    }
    const int n = cart_->rowCount();
    cartCount_->setText(formatCount(n));
    cartCount_->setAccessibleName(countText(n, u"line in the cart"_s, u"lines in the cart"_s));
    cartCount_->setVisible(n > 0);
    cartArea_->setCurrentIndex(n == 0 ? 0 : 1);
    const PricedBill bill = till_->bill();
    const QString total = formatCurrency(fromPaise(bill.totalPaise));
    // What stands between the lines' list amounts and the total, when anything does: a shop that
    // gives no discount and charges no tax sees the total alone, as before.
    QStringList parts;
    if (const qint64 off = bill.discountTotalPaise(); off != 0) {
        parts << u"Discount \u2212%1"_s.arg(formatCurrency(fromPaise(off)));
        if (bill.billDiscountPaise != 0)
            parts.last() += u" (bill %1)"_s.arg(formatCurrency(fromPaise(bill.billDiscountPaise)));
    }
    if (std::any_of(bill.lines.cbegin(), bill.lines.cend(), [](const PricedLine &l) { return l.charged; }))
        parts << u"GST %1"_s.arg(formatCurrency(fromPaise(bill.taxTotalPaise())));
    if (bill.roundOffPaise != 0)
        parts << u"Round off %1%2"_s.arg(bill.roundOffPaise < 0 ? u"\u2212"_s : u"+"_s,
                                         paiseText(std::abs(bill.roundOffPaise)));
    const QString breakdown = parts.join(u" · "_s);
    total_->setText(
        (breakdown.isEmpty() ? QString() : u"<span>%1&nbsp;&nbsp;&nbsp;</span>"_s.arg(breakdown.toHtmlEscaped())) +
        u"<span>Total&nbsp;&nbsp;</span><b style=\"color:%1\">%2</b>"_s.arg(AppTheme::current().primary.name(),
                                                                            total.toHtmlEscaped()));
    total_->setAccessibleName(breakdown.isEmpty() ? u"Total %1"_s.arg(total) : u"%1, total %2"_s.arg(breakdown, total));
    // An exchange asks only for the difference, or says the refund due.
    const qint64 difference = differencePaise();
    if (exchange_) {
        const QString returned = formatCurrency(fromPaise(exchange_->refundPaise));
        const QString due = formatCurrency(fromPaise(std::abs(difference)));
        const QString settle = difference > 0 ? u"To pay"_s : difference < 0 ? u"Refund due"_s : u"Nothing to pay"_s;
        total_->setText(total_->text() +
                        u"<span>&nbsp;&nbsp;&nbsp;Returned&nbsp;\u2212%1&nbsp;&nbsp;&nbsp;%2&nbsp;&nbsp;</span>"
                        "<b style=\"color:%3\">%4</b>"_s.arg(returned.toHtmlEscaped(), settle,
                                                          AppTheme::current().primary.name(),
                                                          difference == 0 ? QString() : due.toHtmlEscaped()));
        total_->setAccessibleName(total_->accessibleName() + u", returned minus %1, %2"_s.arg(returned, settle) +
                                  (difference == 0 ? QString() : u' ' + due));
    }
    payment_->setTotal(exchange_ ? std::max<qint64>(difference, 0) : till_->totalPaise());
    payment_->setVisible(!exchange_ || difference > 0);
    payment_->setEnabled(!saving_);
    payment_->setBuyerChosen(buyer_->currentIndex() > 0);
    // A busy button gives back, when it goes idle, the text it had when it went busy: the count
    // is set after it goes idle, and "Saving..." (its name while the spinner stands in for it)
    // only as it goes busy.
    if (saving_ && !complete_->isBusy()) {
        complete_->setText(u"Saving..."_s);
        complete_->setBusy(true);
    } else if (!saving_) {
        complete_->setBusy(false);
        const QString done = exchange_ ? u"Complete Exchange"_s : u"Complete Sale"_s;
        complete_->setText(n > 0 ? u"%1 (%2)"_s.arg(done, formatCount(n)) : done);
    }
    // A closed day is said under the date; the button says it too, to the pointer and a reader.
    const QString closed = dayClosed_->text();
    complete_->setEnabled(n > 0 && !saving_ && closed.isEmpty());
    complete_->setToolTip(closed.isEmpty() ? u"Complete Sale (Ctrl+Enter)"_s : closed);
    if (!saving_)
        complete_->setAccessibleDescription(closed.isEmpty() ? u"Ctrl+Enter"_s : closed);
    buyer_->setEnabled(!saving_);
}

QCoro::Task<TillOutcome> runSaleForm(QWidget *context, QString scannedCode, std::optional<ExchangeGiveBack> exchange)
{
    QPointer<SaleFormDialog> form = new SaleFormDialog(context);
    if (exchange)
        form->setExchange(std::move(*exchange));
    auto shown = runDialog(form);
    if (!scannedCode.isEmpty())
        co_await form->scanCode(scannedCode);
    const int result = co_await shown;
    // runDialog deletes the dialog later: its records are still there now.
    if (!form || result != QDialog::Accepted)
        co_return TillOutcome{};
    co_return TillOutcome{form->sales(), form->exchangedFor()};
}

namespace {
// "10%" or "10 %" is a percent, "25" or "25.50" an amount in rupees; empty takes it off.
std::optional<Discount> readDiscount(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return Discount{};
    if (text.endsWith(u'%')) {
        text.chop(1);
        const std::optional<qint64> hundredths = hundredthsFromText(text);
        return hundredths ? std::optional(Discount::percent(*hundredths)) : std::nullopt;
    }
    const std::optional<qint64> paise = paiseFromText(text);
    return paise ? std::optional(Discount::amount(*paise)) : std::nullopt;
}

QString discountText(const Discount &d)
{
    if (d.isNone())
        return {};
    return d.kind == Discount::Kind::Percent ? gstRateText(int(d.value)).remove(u' ') : paiseText(d.value);
}
} // namespace

void SaleFormDialog::askDiscount(bool wholeBill)
{
    const int row = cartTable_->currentIndex().isValid() ? cartTable_->currentIndex().row() : -1;
    if (!wholeBill && row < 0) {
        showMessage(this, u"Choose a line in the cart for its discount"_s);
        return;
    }
    if (till_->lines().isEmpty()) {
        showMessage(this, u"Add a line before a discount"_s);
        return;
    }
    const QString label = wholeBill ? u"Discount on the bill (10% or an amount)"_s
                                    : u"Discount on %1 (10% or an amount)"_s.arg(till_->lines().at(row).item.name);
    bool ok = false;
    const QString current = discountText(wholeBill ? till_->billDiscount() : till_->lines().at(row).discount);
    QPointer<SaleFormDialog> self(this);
    const QString typed = QInputDialog::getText(this, wholeBill ? u"Bill discount"_s : u"Line discount"_s, label,
                                                QLineEdit::Normal, current, &ok);
    if (!self)
        return;
    if (!ok) {
        cartTable_->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::optional<Discount> discount = readDiscount(typed);
    const QString refusal = !discount   ? u"Enter a percent (10%) or an amount (25.50)"_s
                            : wholeBill ? till_->setBillDiscount(*discount)
                                        : till_->setLineDiscount(row, *discount);
    if (!refusal.isEmpty())
        showMessage(this, refusal);
    redraw();
    // Back to the cart, where the next F4 is pressed.
    activateWindow();
    cartTable_->setFocus(Qt::OtherFocusReason);
}

bool SaleFormDialog::needsSignature() const
{
    const std::optional<Business> &b = Providers::business().business();
    const qint64 limit = b ? b->operatorDiscountLimitBp : DefaultOperatorDiscountLimitBp;
    const PricedBill bill = till_->bill();
    return std::any_of(bill.lines.cbegin(), bill.lines.cend(),
                       [limit](const PricedLine &l) { return !l.isDiscountWithin(limit) || l.isBelowCost(); });
}

std::optional<SaleSignature> SaleFormDialog::askSignature()
{
    bool ok = false;
    const QString user = QInputDialog::getText(this, u"Admin's signature"_s,
                                               u"A discount past the limit or a price below cost needs an admin. "
                                               "Admin's user name"_s,
                                               QLineEdit::Normal, {}, &ok);
    if (!ok || user.trimmed().isEmpty())
        return std::nullopt;
    const QString password =
        QInputDialog::getText(this, u"Admin's signature"_s, u"Admin's password"_s, QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    return SaleSignature{user.trimmed(), password};
}
