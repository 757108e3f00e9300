#include "sections/customers/buyer_account_dialog.h"

#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "sections/customers/account_models.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_field.h"
#include "widgets/message_bar.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QList<PaymentMode> ReceiptModes{PaymentMode::Cash, PaymentMode::Upi, PaymentMode::Card};

// A payment received from the buyer: amount, mode, date (today unless changed, never later)
// and a note. More than the dues is asked about first.
class ReceivePaymentDialog final : public CardDialog
{
public:
    ReceivePaymentDialog(QWidget *context, const Buyer &buyer, qint64 duesPaise)
        : CardDialog(context, u"Receive Payment"_s, 360)
        , buyer_(buyer)
        , duesPaise_(duesPaise)
        , amount_(new TextField(u"Amount *"_s))
        , mode_(new QComboBox)
        , date_(new DateField(QDate::currentDate(), QDate(2000, 1, 1), u"dd MMM yyyy"_s, u"Date"_s))
        , note_(new TextField(u"Note"_s))
        , save_(new BusyButton(u"Receive"_s))
    {
        setObjectName(u"receivePaymentDialog"_s);
        auto *who = new QLabel(u"From %1 · dues %2"_s.arg(buyer.name, formatCurrency(fromPaise(duesPaise))), card());
        who->setObjectName(u"receiveFromLabel"_s);
        who->setWordWrap(true);
        body()->addWidget(who);

        amount_->setObjectName(u"paymentAmountField"_s);
        auto *validator = new QDoubleValidator(0, 1e12, 2, amount_);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        amount_->lineEdit()->setValidator(validator);
        amount_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (duesPaise > 0)
            amount_->setText(QString::number(fromPaise(duesPaise), 'f', 2));
        amount_->lineEdit()->selectAll();
        body()->addWidget(amount_);

        mode_->setObjectName(u"paymentModePicker"_s);
        mode_->setAccessibleName(u"Mode"_s);
        for (PaymentMode mode : ReceiptModes)
            mode_->addItem(paymentModeLabel(mode), int(mode));
        body()->addWidget(captionLabel(u"Mode"_s, card(), mode_));
        body()->addWidget(mode_);

        date_->setObjectName(u"paymentDateField"_s);
        body()->addWidget(captionLabel(u"Date"_s, card(), date_));
        body()->addWidget(date_);

        note_->setObjectName(u"paymentNoteField"_s);
        body()->addWidget(note_);

        cancel_ = addTextAction(u"Cancel"_s);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        save_->setObjectName(u"receivePaymentSaveButton"_s);
        save_->setFilled(true);
        save_->setAutoDefault(false);
        addAction(save_);
        addSubmitShortcut(this, save_);
        connect(save_, &QPushButton::clicked, this, [this] { detach(this, save()); });
        // Queued: a question asked while Enter is still being handled would take that Enter
        // as its own default button's.
        for (TextField *field : {amount_, note_})
            connect(field, &TextField::submitted, this, [this] { detach(this, save()); }, Qt::QueuedConnection);
        connect(date_, &DateField::submitted, this, [this] { detach(this, save()); }, Qt::QueuedConnection);
        amount_->lineEdit()->setFocus();
    }

protected:
    bool closingBlocked() const override { return save_->isBusy(); }

private:
    void setSaving(bool saving)
    {
        save_->setBusy(saving);
        for (QWidget *w : std::initializer_list<QWidget *>{cancel_, amount_, mode_, date_, note_})
            w->setEnabled(!saving);
    }

    QCoro::Task<> save()
    {
        if (save_->isBusy())
            co_return;
        const double amount = readNumber(amount_->text(), NumberRange::AboveZero).value_or(0.0);
        if (toPaise(amount) <= 0) {
            amount_->setError(u"Enter an amount above zero"_s);
            amount_->lineEdit()->setFocus();
            co_return;
        }
        amount_->setError({});
        if (date_->date() > QDate::currentDate()) {
            showMessage(this, u"A payment cannot be dated in the future"_s);
            co_return;
        }
        QPointer<ReceivePaymentDialog> self(this);
        setSaving(true);
        if (toPaise(amount) > duesPaise_) {
            const QString question =
                duesPaise_ > 0
                    ? u"%1 is more than the dues of %2. Receive it anyway?"_s.arg(formatCurrency(fromPaise(toPaise(amount))),
                                                                                  formatCurrency(fromPaise(duesPaise_)))
                    : u"%1 owes nothing now. Receive %2 anyway?"_s.arg(buyer_.name,
                                                                          formatCurrency(fromPaise(toPaise(amount))));
            auto ask = showConfirmDialog(this, u"More Than the Dues"_s, question, u"Receive"_s,
                                         StatusColors::Orange);
            const bool confirmed = co_await ask;
            if (!self)
                co_return;
            if (!confirmed) {
                setSaving(false);
                amount_->lineEdit()->setFocus();
                co_return;
            }
        }
        const auto mode = PaymentMode(mode_->currentData().toInt());
        auto task = Providers::buyer().receivePayment(buyer_.id, amount, mode, date_->date().toString(u"yyyy-MM-dd"_s),
                                                      note_->text().trimmed());
        const bool saved = (co_await storeCall(this, std::move(task))).has_value();
        if (!self)
            co_return;
        if (saved) {
            showMessage(parentWidget() ? parentWidget() : this,
                        u"Received %1 from %2"_s.arg(formatCurrency(fromPaise(toPaise(amount))), buyer_.name));
            accept();
            co_return;
        }
        setSaving(false);
    }

    Buyer buyer_;
    qint64 duesPaise_;
    TextField *amount_;
    QComboBox *mode_;
    DateField *date_;
    TextField *note_;
    QPushButton *cancel_ = nullptr;
    BusyButton *save_;
};

} // namespace

BuyerAccountDialog::BuyerAccountDialog(QWidget *context, const Buyer &buyer)
    : CardDialog(context, u"Account"_s, 980)
    , buyer_(buyer)
    , duesPaise_(buyer.duesPaise)
    , name_(new QLabel)
    , details_(new QLabel)
    , dues_(new QLabel)
    , model_(new AccountTableModel(this))
    , table_(new StockTable)
{
    setObjectName(u"buyerAccountDialog"_s);
    auto *header = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    name_->setObjectName(u"accountBuyerName"_s);
    QFont nameFont = name_->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    who->addWidget(name_);
    details_->setObjectName(u"accountDetails"_s);
    details_->setProperty("role", u"caption"_s);
    who->addWidget(details_);
    header->addLayout(who, 1);
    dues_->setObjectName(u"accountDues"_s);
    QFont duesFont = dues_->font();
    duesFont.setPointSizeF(duesFont.pointSizeF() * 1.2);
    duesFont.setWeight(QFont::DemiBold);
    dues_->setFont(duesFont);
    dues_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(dues_);
    body()->addLayout(header);

    table_->setObjectName(u"accountTable"_s);
    table_->setAccessibleName(u"Account of %1"_s.arg(buyer.name));
    table_->setModel(model_);
    table_->setRowActions(AccountTableModel::Actions,
                          {{AccountTableModel::ReverseAction, "undo"_icon, StatusColors::Red, u"Reverse Payment"_s,
                            QKeySequence(QKeySequence::Delete)}});
    table_->setMinimumHeight(420);
    body()->addWidget(tableCard(table_), 1);

    auto *receive = new BusyButton(u"Receive Payment"_s);
    receive->setObjectName(u"receivePaymentButton"_s);
    receive->setToolTip(u"Receive Payment (Ctrl+R)"_s);
    receive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    receive->setFilled(true);
    receive->setAutoDefault(false);
    auto *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    addAction(receive);
    connect(receive, &QPushButton::clicked, this, &BuyerAccountDialog::receivePayment);
    connect(table_, &StockTable::rowActionTriggered, this, [this](const QModelIndex &index, int) {
        detach(this, confirmReversal(index.row()));
    });
    connect(&Providers::buyer(), &BuyerProvider::accountChanged, this, [this](qint64 id) {
        if (id == buyer_.id)
            detach(this, reload());
    });
    connect(&Providers::auth(), &AuthProvider::changed, this,
            [this] { model_->setAdmin(Providers::auth().isAdmin()); });
    model_->setAdmin(Providers::auth().isAdmin());
    table_->setColumnWidths(model_->columnCount() > AccountTableModel::Actions ? QList<int>{100, -1, 130, 100, 100, 110, 64}
                                                                             : QList<int>{100, -1, 130, 100, 100, 110});
    showHeader();
    table_->setFocus();
    detach(this, reload());
}

void BuyerAccountDialog::showHeader()
{
    name_->setText(buyer_.name);
    QStringList details{buyer_.phone.isEmpty() ? u"No phone"_s : buyer_.phone};
    details.append(buyer_.creditLimit ? u"Limit %1"_s.arg(formatCurrency(*buyer_.creditLimit)) : u"No credit limit"_s);
    details_->setText(details.join(u" · "_s));
    dues_->setText(u"Dues %1"_s.arg(formatCurrency(fromPaise(duesPaise_))));
    name_->setAccessibleName(name_->text());
    details_->setAccessibleName(details_->text());
    dues_->setAccessibleName(dues_->text());
}

QCoro::Task<> BuyerAccountDialog::reload()
{
    QPointer<BuyerAccountDialog> self(this);
    auto task = Providers::buyer().account(buyer_.id);
    const std::optional<BuyerAccount> account = co_await storeCall(this, std::move(task));
    if (!self || !account)
        co_return;
    buyer_ = account->buyer;
    duesPaise_ = account->duesPaise;
    model_->setAccount(*account);
    if (!table_->currentIndex().isValid() && model_->rowCount() > 0)
        table_->setCurrentIndex(table_->model()->index(0, 0));
    showHeader();
    loaded_ = true;
}

void BuyerAccountDialog::receivePayment()
{
    auto *dialog = new ReceivePaymentDialog(this, buyer_, duesPaise_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QCoro::Task<> BuyerAccountDialog::confirmReversal(int row)
{
    if (!Providers::auth().isAdmin() || row < 0 || row >= model_->rowCount())
        co_return;
    const AccountEntry entry = model_->entryAt(row);
    if (!AccountTableModel::isReversible(entry))
        co_return;
    QPointer<BuyerAccountDialog> self(this);
    auto confirm = showConfirmDialog(
        this, u"Reverse Payment"_s,
        u"Take back the payment of %1 received on %2? A reversing entry is added; the payment stays in the account."_s
            .arg(formatCurrency(fromPaise(entry.paise)), formatDate(entry.date)),
        u"Reverse"_s);
    const bool confirmed = co_await confirm;
    if (!confirmed || !self)
        co_return;
    auto task = Providers::buyer().reversePayment(buyer_.id, entry.id);
    co_await storeCall(this, std::move(task));
}

BuyerAccountDialog *openBuyerAccount(QWidget *context, const Buyer &buyer)
{
    auto *dialog = new BuyerAccountDialog(context, buyer);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
