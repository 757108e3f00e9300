#include "sections/sales/return_dialog.h"

#include "providers/providers.h"
#include "providers/return_provider.h"
#include "sections/sales/receipt_dialog.h"
#include "sections/sales/sale_form_dialog.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *errorLine(const QString &name)
{
    auto *error = new QLabel;
    error->setObjectName(name);
    error->setProperty("role", u"fieldError"_s);
    error->setWordWrap(true);
    error->hide();
    return error;
}

void showErrorOn(QLabel *error, const QString &text)
{
    error->setText(text);
    error->setAccessibleName(text);
    error->setVisible(!text.isEmpty());
}

QComboBox *labelledCombo(const QString &label, const QString &name)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->setAccessibleName(label);
    return combo;
}

class ReturnDialog final : public CardDialog
{
public:
    ReturnDialog(QWidget *context, QString transactionId, bool exchangeOnly)
        : CardDialog(context, exchangeOnly ? u"Exchange"_s : u"Return"_s, 620)
        , transactionId_(std::move(transactionId))
        , exchangeOnly_(exchangeOnly)
        , about_(new QLabel)
        , lines_(new QTableWidget(0, 4))
        , reason_(labelledCombo(u"Reason *"_s, u"returnReason"_s))
        , goods_(labelledCombo(u"Goods"_s, u"returnGoods"_s))
        , refund_(labelledCombo(u"Refund"_s, u"returnRefundMode"_s))
        , adminName_(new TextField(u"Admin's user name"_s))
        , adminPassword_(new TextField(u"Admin's password"_s))
        , error_(errorLine(u"returnError"_s))
        , save_(new BusyButton(u"Return"_s))
        , exchange_(new QPushButton(u"Exchange"_s))
    {
        setObjectName(u"returnDialog"_s);
        about_->setObjectName(u"returnAbout"_s);
        about_->setWordWrap(true);
        body()->addWidget(about_);
        lines_->setObjectName(u"returnLines"_s);
        lines_->setAccessibleName(u"Lines to return"_s);
        lines_->setHorizontalHeaderLabels({u"Item"_s, u"Sold"_s, u"Returnable"_s, u"Return"_s});
        lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        lines_->verticalHeader()->hide();
        lines_->setTabKeyNavigation(false);
        lines_->setEditTriggers(QAbstractItemView::AllEditTriggers);
        body()->addWidget(lines_);
        for (QComboBox *combo : {reason_, goods_, refund_}) {
            auto *caption = new QLabel(combo->accessibleName());
            caption->setBuddy(combo);
            body()->addWidget(caption);
            body()->addWidget(combo);
        }
        reason_->setEditable(true);
        reason_->addItems(returnReasons());
        reason_->setCurrentIndex(-1);
        reason_->lineEdit()->setPlaceholderText(u"Damaged, Wrong item, Changed mind, Expired, or type one"_s);
        for (const ReturnGoods goods : {ReturnGoods::Back, ReturnGoods::WriteOff})
            goods_->addItem(returnGoodsLabel(goods), int(goods));
        refund_->addItem(u"As paid"_s, -1);
        for (const PaymentMode mode : {PaymentMode::Cash, PaymentMode::Upi, PaymentMode::Card, PaymentMode::Credit})
            refund_->addItem(mode == PaymentMode::Credit ? u"Off the buyer's dues"_s : paymentModeLabel(mode),
                             int(mode));
        adminName_->setObjectName(u"returnAdminName"_s);
        adminPassword_->setObjectName(u"returnAdminPassword"_s);
        adminPassword_->setPassword(true);
        adminName_->hide();
        adminPassword_->hide();
        body()->addWidget(adminName_);
        body()->addWidget(adminPassword_);
        body()->addWidget(error_);

        auto *cancel = addTextAction(u"Cancel"_s);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        save_->setObjectName(u"returnButton"_s);
        save_->setFilled(true);
        save_->setAutoDefault(false);
        save_->setEnabled(false);
        // Exchange: the lines chosen here go back in the till's next sale, and only the
        // difference is paid or refunded there.
        exchange_->setObjectName(u"exchangeButton"_s);
        exchange_->setAutoDefault(false);
        exchange_->setEnabled(false);
        // F11, as on the till; Ctrl+E would be the end of a line in the reason's field.
        exchange_->setToolTip(u"Exchange (F11)"_s);
        exchange_->setAccessibleDescription(
            u"F11: take these goods back against new ones at the till, paying only the difference"_s);
        addAction(exchange_);
        auto *exchangeKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
        exchangeKey->setObjectName(u"exchangeShortcut"_s);
        connect(exchangeKey, &QShortcut::activated, exchange_, &QPushButton::click);
        connect(exchange_, &QPushButton::clicked, this, &ReturnDialog::exchange);
        addAction(save_);
        // Opened from the till, the form only chooses what goes back: Ctrl+Enter takes it there.
        if (exchangeOnly_) {
            exchange_->setText(u"Exchange at the till"_s);
            exchange_->setToolTip(u"Exchange at the till (Ctrl+Enter)"_s);
            exchange_->setAccessibleDescription(u"Ctrl+Enter: take these goods back in the till's sale"_s);
            exchange_->setProperty("filled", true);
            addSubmitShortcut(this, exchange_);
            save_->hide();
        } else {
            addSubmitShortcut(this, save_);
        }
        connect(save_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    }

    std::optional<SaleReturn> written() const { return written_; }
    std::optional<ExchangeGiveBack> exchanged() const { return exchanged_; }

    QCoro::Task<> start()
    {
        QPointer<ReturnDialog> self(this);
        auto reading = Providers::returns().returnForm(transactionId_);
        const std::optional<ReturnForm> form = co_await storeCall(this, std::move(reading), errorSink());
        if (!self || !form)
            co_return;
        form_ = *form;
        about_->setText(u"%1 of %2%3"_s.arg(form->transactionId, formatDate(form->saleDate),
                                            form->buyerName.isEmpty() ? QString() : u", "_s + form->buyerName));
        lines_->setRowCount(int(form->lines.size()));
        for (int row = 0; row < form->lines.size(); ++row) {
            const ReturnableLine &line = form->lines.at(row);
            const auto fixed = [](const QString &text) {
                auto *item = new QTableWidgetItem(text);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                return item;
            };
            lines_->setItem(row, 0, fixed(line.sale.itemName));
            lines_->setItem(row, 1, fixed(formatQty(line.sale.quantity) + u' ' + line.sale.itemUnit));
            lines_->setItem(row, 2, fixed(formatQty(line.returnableQty()) + u' ' + line.sale.itemUnit));
            auto *qty = new QTableWidgetItem(u"0"_s);
            qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!(line.returnableQty() > 0))
                qty->setFlags(qty->flags() & ~Qt::ItemIsEditable);
            lines_->setItem(row, 3, qty);
        }
        if (!form->lines.isEmpty())
            lines_->setCurrentCell(0, 3);
        save_->setEnabled(true);
        exchange_->setEnabled(true);
        lines_->setFocus();
    }

private:
    ErrorSink errorSink()
    {
        return [self = QPointer<ReturnDialog>(this)](const QString &text) {
            if (self) {
                showErrorOn(self->error_, text);
                // Past an operator's limits an admin signs at the counter.
                if (text.contains(u"an admin signs"_s)) {
                    self->adminName_->show();
                    self->adminPassword_->show();
                    self->adminName_->lineEdit()->setFocus();
                }
            }
        };
    }

    // The return as chosen, or nothing when a field is wrong (said on the error line).
    std::optional<SaleReturnRequest> readRequest()
    {
        // A quantity still being typed counts: Ctrl+Enter comes before the editor closes.
        if (QWidget *editor = QApplication::focusWidget(); editor && editor->parentWidget() == lines_->viewport())
            QMetaObject::invokeMethod(lines_, "commitData", Q_ARG(QWidget *, editor));
        SaleReturnRequest request;
        request.transactionId = form_->transactionId;
        for (int row = 0; row < form_->lines.size(); ++row) {
            const std::optional<double> qty = readNumber(lines_->item(row, 3)->text(), NumberRange::ZeroOrMore);
            if (!qty) {
                showErrorOn(error_, u"Enter a valid quantity for %1"_s.arg(form_->lines.at(row).sale.itemName));
                lines_->setCurrentCell(row, 3);
                lines_->setFocus();
                return std::nullopt;
            }
            if (*qty > 0)
                request.lines.append({form_->lines.at(row).sale.id, *qty});
        }
        if (request.lines.isEmpty()) {
            showErrorOn(error_, u"Enter the quantity to return"_s);
            lines_->setFocus();
            return std::nullopt;
        }
        request.reason = reason_->currentText().trimmed();
        if (request.reason.isEmpty()) {
            showErrorOn(error_, u"Enter the reason for the return"_s);
            reason_->setFocus();
            return std::nullopt;
        }
        request.goods = ReturnGoods(goods_->currentData().toInt());
        if (const int mode = refund_->currentData().toInt(); mode >= 0)
            request.refundMode = PaymentMode(mode);
        if (adminName_->isVisible() && !adminName_->text().trimmed().isEmpty())
            request.signer = ReturnSigner{adminName_->text(), adminPassword_->text()};
        return request;
    }

    // Nothing is written here: the till writes the return with its new sale.
    void exchange()
    {
        if (save_->isBusy() || !form_)
            return;
        const std::optional<SaleReturnRequest> request = readRequest();
        if (!request)
            return;
        exchanged_ = giveBackOf(*form_, *request);
        accept();
    }

    QCoro::Task<> save()
    {
        if (save_->isBusy() || !form_)
            co_return;
        const std::optional<SaleReturnRequest> read = readRequest();
        if (!read)
            co_return;
        const SaleReturnRequest &request = *read;
        QPointer<ReturnDialog> self(this);
        save_->setBusy(true);
        showErrorOn(error_, {});
        auto writing = Providers::returns().addReturn(request);
        const std::optional<SaleReturn> done = co_await storeCall(this, std::move(writing), errorSink());
        if (!self)
            co_return;
        save_->setBusy(false);
        if (done) {
            written_ = done;
            accept();
        }
    }

    QString transactionId_;
    bool exchangeOnly_ = false;
    QLabel *about_;
    QTableWidget *lines_;
    QComboBox *reason_;
    QComboBox *goods_;
    QComboBox *refund_;
    TextField *adminName_;
    TextField *adminPassword_;
    QLabel *error_;
    BusyButton *save_;
    QPushButton *exchange_;
    std::optional<ReturnForm> form_;
    std::optional<SaleReturn> written_;
    std::optional<ExchangeGiveBack> exchanged_;
};

class CashMovementDialog final : public CardDialog
{
public:
    explicit CashMovementDialog(QWidget *context)
        : CardDialog(context, u"Cash In / Out"_s, 420)
        , direction_(labelledCombo(u"Cash"_s, u"cashDirection"_s))
        , amount_(new TextField(u"Amount *"_s))
        , reason_(labelledCombo(u"Reason *"_s, u"cashReason"_s))
        , error_(errorLine(u"cashMovementError"_s))
        , save_(new BusyButton(u"Save"_s))
    {
        setObjectName(u"cashMovementDialog"_s);
        direction_->addItem(u"Paid out of the drawer"_s, int(CashDirection::Out));
        direction_->addItem(u"Put into the drawer"_s, int(CashDirection::In));
        auto *caption = new QLabel(direction_->accessibleName());
        caption->setBuddy(direction_);
        body()->addWidget(caption);
        body()->addWidget(direction_);
        amount_->setObjectName(u"cashAmount"_s);
        auto *validator = new QDoubleValidator(0, 1e12, 2, amount_);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        amount_->lineEdit()->setValidator(validator);
        amount_->lineEdit()->setPlaceholderText(u"0.00"_s);
        body()->addWidget(amount_);
        auto *reasonCaption = new QLabel(reason_->accessibleName());
        reasonCaption->setBuddy(reason_);
        body()->addWidget(reasonCaption);
        reason_->setEditable(true);
        reason_->addItems(cashMovementReasons());
        reason_->setCurrentIndex(-1);
        body()->addWidget(reason_);
        body()->addWidget(error_);
        auto *cancel = addTextAction(u"Cancel"_s);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        save_->setObjectName(u"cashMovementSave"_s);
        save_->setFilled(true);
        save_->setAutoDefault(false);
        addAction(save_);
        addSubmitShortcut(this, save_);
        connect(save_, &QPushButton::clicked, this, [this] { detach(this, save()); });
        direction_->setFocus();
    }

    std::optional<CashMovement> written() const { return written_; }

private:
    QCoro::Task<> save()
    {
        if (save_->isBusy())
            co_return;
        const std::optional<double> amount = readNumber(amount_->text(), NumberRange::ZeroOrMore);
        if (!amount || toPaise(*amount) <= 0) {
            amount_->setError(u"Required"_s);
            amount_->lineEdit()->setFocus();
            co_return;
        }
        amount_->setError({});
        const QString reason = reason_->currentText().trimmed();
        if (reason.isEmpty()) {
            showErrorOn(error_, u"Enter the reason"_s);
            reason_->setFocus();
            co_return;
        }
        QPointer<CashMovementDialog> self(this);
        save_->setBusy(true);
        showErrorOn(error_, {});
        auto writing = Providers::returns().addCashMovement(CashDirection(direction_->currentData().toInt()),
                                                            toPaise(*amount), reason);
        const std::optional<CashMovement> done = co_await storeCall(this, std::move(writing), [self](const QString &t) {
            if (self)
                showErrorOn(self->error_, t);
        });
        if (!self)
            co_return;
        save_->setBusy(false);
        if (done) {
            written_ = done;
            accept();
        }
    }

    QComboBox *direction_;
    TextField *amount_;
    QComboBox *reason_;
    QLabel *error_;
    BusyButton *save_;
    std::optional<CashMovement> written_;
};

} // namespace

namespace {
struct ReturnChoice
{
    std::optional<SaleReturn> written;
    std::optional<ExchangeGiveBack> exchanged;
};

QCoro::Task<ReturnChoice> runReturnForm(QWidget *context, QString transactionId, bool exchangeOnly)
{
    QPointer<ReturnDialog> dialog = new ReturnDialog(context, transactionId, exchangeOnly);
    auto shown = runDialog(dialog);
    auto starting = dialog->start();
    co_await starting;
    co_await shown;
    if (!dialog)
        co_return ReturnChoice{};
    co_return ReturnChoice{dialog->written(), dialog->exchanged()};
}

QString refundsText(const SaleReturn &r)
{
    QStringList refunds;
    for (const SaleRefund &part : r.refunds)
        refunds << (part.mode == PaymentMode::Credit ? u"off the dues"_s : paymentModeLabel(part.mode).toLower()) +
                       u' ' + formatCurrency(fromPaise(part.amountPaise));
    return refunds.isEmpty() ? formatCurrency(0) : refunds.join(u", "_s);
}
} // namespace

QCoro::Task<std::optional<SaleReturn>> runReturnDialog(QWidget *context, QString transactionId)
{
    auto running = runReturnForm(context, std::move(transactionId), false);
    const ReturnChoice choice = co_await running;
    co_return choice.written;
}

QCoro::Task<std::optional<ExchangeGiveBack>> runExchangeReturnDialog(QWidget *context, QString transactionId)
{
    auto running = runReturnForm(context, std::move(transactionId), true);
    const ReturnChoice choice = co_await running;
    co_return choice.exchanged;
}

QCoro::Task<> showTillPapers(QWidget *context, TillOutcome outcome)
{
    QPointer<QWidget> guard(context);
    if (outcome.sales.isEmpty())
        co_return;
    if (outcome.exchangedFor)
        showMessage(context, u"%1 and %2 written: %3"_s.arg(
                                 outcome.exchangedFor->returnNumber, outcome.sales.first().transactionId,
                                 exchangeSettlementText(outcome)));
    auto receipt = showReceiptDialog(context, outcome.sales);
    co_await receipt;
    if (!guard || !outcome.exchangedFor)
        co_return;
    auto note = showCreditNote(context, *outcome.exchangedFor);
    co_await note;
}

QString exchangeSettlementText(const TillOutcome &outcome)
{
    if (!outcome.exchangedFor)
        return {};
    Exchange e;
    e.giveBack = *outcome.exchangedFor;
    e.sale = outcome.sales;
    const qint64 difference = e.differencePaise();
    if (difference > 0)
        return u"%1 paid"_s.arg(formatCurrency(fromPaise(difference)));
    if (difference < 0) {
        SaleReturn paidOut = *outcome.exchangedFor;
        paidOut.refunds.removeIf([](const SaleRefund &part) { return part.mode == PaymentMode::Exchange; });
        return u"refund "_s + refundsText(paidOut);
    }
    return u"nothing to pay"_s;
}

QCoro::Task<> showCreditNote(QWidget *context, SaleReturn note, bool reprint)
{
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(context, u"Credit Note "_s + note.returnNumber, u"credit-note-"_s + note.returnNumber,
                             PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    dialog->setObjectName(u"creditNoteDocument"_s);
    dialog->setSaveTitle(u"Save Credit Note"_s);
    auto shown = runDialog(dialog);
    auto make = Providers::returns().creditNotePdf(note, reprint);
    const std::optional<QByteArray> pdf = co_await storeCall(dialog, std::move(make));
    if (dialog && pdf)
        dialog->setPdf(*pdf);
    co_await shown;
}

QCoro::Task<std::optional<CashMovement>> runCashMovementDialog(QWidget *context)
{
    QPointer<CashMovementDialog> dialog = new CashMovementDialog(context);
    auto shown = runDialog(dialog);
    co_await shown;
    co_return dialog ? dialog->written() : std::nullopt;
}

QCoro::Task<> returnAgainstReceipt(QWidget *context, QString transactionId)
{
    QPointer<QWidget> guard(context);
    auto running = runReturnForm(context, transactionId, false);
    const ReturnChoice choice = co_await running;
    if (!guard)
        co_return;
    if (choice.exchanged) {
        // The till opens with the goods given back above its cart.
        auto till = runSaleForm(context, {}, *choice.exchanged);
        const TillOutcome outcome = co_await till;
        if (!guard)
            co_return;
        auto papers = showTillPapers(context, outcome);
        co_await papers;
        co_return;
    }
    if (!choice.written)
        co_return;
    const SaleReturn &done = *choice.written;
    showMessage(context, u"%1 written: refund %2"_s.arg(done.returnNumber, refundsText(done)));
    auto note = showCreditNote(context, done);
    co_await note;
}

QCoro::Task<> cashInOut(QWidget *context)
{
    QPointer<QWidget> guard(context);
    auto running = runCashMovementDialog(context);
    const std::optional<CashMovement> done = co_await running;
    if (!guard || !done)
        co_return;
    showMessage(context, u"%1 %2: %3"_s.arg(done->direction == CashDirection::In ? u"Cash in"_s : u"Cash out"_s,
                                            formatCurrency(fromPaise(done->amountPaise)), done->reason));
}
