#include "sections/customers/customers_section.h"

#include "models/gst.h"
#include "models/name_rules.h"
#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "sections/customers/buyer_account_dialog.h"
#include "sections/customers/buyer_table_model.h"
#include "sections/customers/dues_report_dialog.h"
#include "theme/app_theme.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "widgets/message_bar.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {

// Turns every typed or pasted character into upper case as it is entered.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Adds a buyer, or edits one. "Add" with the name of an existing buyer updates that buyer's
// phone and address when either was filled in, and otherwise changes nothing.
class BuyerDialog final : public CardDialog
{
public:
    BuyerDialog(QWidget *context, std::optional<Buyer> buyer)
        : CardDialog(context, buyer ? u"Edit Buyer"_s : u"Add Buyer"_s, 360)
        , buyer_(std::move(buyer))
        , name_(new TextField(u"Name *"_s))
        , phone_(new TextField(u"Phone"_s))
        , address_(new QPlainTextEdit)
        , limit_(new TextField(u"Credit limit"_s))
        , gstin_(new TextField(u"GSTIN (optional)"_s))
        , state_(new QComboBox)
        , cancel_(nullptr)
        , save_(new BusyButton(buyer_ ? u"Save"_s : u"Add"_s))
    {
        setObjectName(u"buyerDialog"_s);
        name_->setObjectName(u"buyerNameField"_s);
        name_->lineEdit()->setValidator(new UpperCaseValidator(name_));
        name_->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
        name_->setText(buyer_ ? buyer_->name : QString());
        body()->addWidget(name_);

        phone_->setObjectName(u"buyerPhoneField"_s);
        phone_->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        phone_->setText(buyer_ ? buyer_->phone : QString());
        body()->addWidget(phone_);

        body()->addWidget(captionLabel(u"Address"_s, card(), address_));
        address_->setObjectName(u"buyerAddressField"_s);
        address_->setAccessibleName(u"Address"_s);
        address_->setTabChangesFocus(true);
        address_->setPlainText(buyer_ ? buyer_->address : QString());
        address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 2 + 24);
        body()->addWidget(address_);

        // Empty: no limit. Sales on credit past it need an admin's word.
        limit_->setObjectName(u"buyerLimitField"_s);
        limit_->lineEdit()->setPlaceholderText(u"No limit"_s);
        auto *validator = new QDoubleValidator(0, 1e12, 2, limit_);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        limit_->lineEdit()->setValidator(validator);
        limit_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (buyer_ && buyer_->creditLimit)
            limit_->setText(QString::number(*buyer_->creditLimit, 'f', 2));
        body()->addWidget(limit_);

        // A registered buyer's state is their GSTIN's first two digits; the bill's place of supply.
        gstin_->setObjectName(u"buyerGstinField"_s);
        gstin_->lineEdit()->setMaxLength(15);
        gstin_->setText(buyer_ ? buyer_->gstin : QString());
        body()->addWidget(gstin_);
        state_->setObjectName(u"buyerStateCombo"_s);
        state_->setAccessibleName(u"State"_s);
        state_->setPlaceholderText(u"State (optional)"_s);
        for (const GstState &st : gstStates())
            state_->addItem(u"%1 %2"_s.arg(st.code, st.name), st.code);
        state_->setCurrentIndex(buyer_ ? state_->findData(buyer_->state) : -1);
        body()->addWidget(captionLabel(u"State"_s, card(), state_));
        body()->addWidget(state_);
        connect(gstin_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
            const QString gstin = normalisedGstin(text);
            const int fromGstin = gstin.size() >= 2 ? state_->findData(gstin.left(2)) : -1;
            if (fromGstin >= 0)
                state_->setCurrentIndex(fromGstin);
        });

        cancel_ = addTextAction(u"Cancel"_s);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        save_->setObjectName(u"buyerSaveButton"_s);
        save_->setFilled(true);
        save_->setAutoDefault(false);
        addAction(save_);
        addSubmitShortcut(this, save_);
        connect(save_, &QPushButton::clicked, this, [this] { detach(this, save()); });
        connect(name_, &TextField::submitted, this, [this] { detach(this, save()); });
        connect(phone_, &TextField::submitted, this, [this] { detach(this, save()); });
        connect(limit_, &TextField::submitted, this, [this] { detach(this, save()); });
        connect(gstin_, &TextField::submitted, this, [this] { detach(this, save()); });
        name_->lineEdit()->setFocus();
    }

private:
    void setSaving(bool saving)
    {
        save_->setBusy(saving);
        cancel_->setEnabled(!saving);
        name_->setEnabled(!saving);
        phone_->setEnabled(!saving);
        address_->setEnabled(!saving);
        limit_->setEnabled(!saving);
        gstin_->setEnabled(!saving);
        state_->setEnabled(!saving);
    }

    QCoro::Task<> save()
    {
        if (save_->isBusy())
            co_return;
        if (name_->text().trimmed().isEmpty()) {
            name_->setError(u"Required"_s);
            co_return;
        }
        if (const QString tooLong = nameLengthError(name_->text()); !tooLong.isEmpty()) {
            name_->setError(tooLong);
            co_return;
        }
        name_->setError({});
        std::optional<double> limit;
        if (const QString typed = limit_->text().trimmed(); !typed.isEmpty()) {
            limit = readNumber(typed, NumberRange::ZeroOrMore);
            if (!limit) {
                limit_->setError(u"Enter an amount, or leave it empty for no limit"_s);
                co_return;
            }
        }
        limit_->setError({});
        const QString gstinProblem = gstinError(gstin_->text());
        gstin_->setError(gstinProblem);
        if (!gstinProblem.isEmpty())
            co_return;
        // Written when editing, or when given: "Add" over an existing buyer keeps theirs.
        std::optional<BuyerGst> gst;
        const QString stateCode = state_->currentData().toString();
        if (buyer_ || !gstin_->text().trimmed().isEmpty() || !stateCode.isEmpty())
            gst = BuyerGst{normalisedGstin(gstin_->text()), stateCode};
        QPointer<BuyerDialog> self(this);
        setSaving(true);
        const QString name = name_->text().trimmed().toUpper();
        const QString phoneTyped = phone_->text();
        const QString addressTyped = address_->toPlainText();
        const std::optional<Buyer> existing = buyer_;
        const ErrorSink onError = [self](const QString &text) {
            if (self)
                showMessage(self, text);
        };
        auto saving = Providers::buyer().saveBuyer(existing ? std::optional<qint64>(existing->id) : std::nullopt, name,
                                                   addressTyped.trimmed(), phoneTyped.trimmed(), limit, gst);
        const bool ok = (co_await storeCall(this, std::move(saving), onError)).has_value();
        if (!self)
            co_return;
        if (ok) {
            accept();
            co_return;
        }
        // The failure is on the message bar; the dialog is free to retry or close.
        setSaving(false);
    }

    std::optional<Buyer> buyer_;
    TextField *name_;
    TextField *phone_;
    QPlainTextEdit *address_;
    TextField *limit_;
    TextField *gstin_;
    QComboBox *state_;
    QPushButton *cancel_;
    BusyButton *save_;
};

} // namespace

void openBuyerDialog(QWidget *context, std::optional<Buyer> buyer)
{
    auto *dialog = new BuyerDialog(context, std::move(buyer));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

CustomersSection::CustomersSection(QWidget *parent)
    : QWidget(parent)
    , addButton_(new QPushButton(u"Add Buyer"_s))
    , stack_(new QStackedWidget)
    , model_(new BuyerTableModel(this))
    , table_(new StockTable)
    , sort_(new QComboBox)
{
    setObjectName(u"customersSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"Buyers"_s);
    title->setObjectName(u"buyersTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto *sortLabel = new QLabel(u"Sort by"_s);
    sortLabel->setProperty("role", u"caption"_s);
    sort_->setObjectName(u"buyersSortPicker"_s);
    sort_->setAccessibleName(u"Sort by"_s);
    sort_->addItem(u"Name"_s, int(BuyerTableModel::Name));
    sort_->addItem(u"Dues, highest first"_s, int(BuyerTableModel::Dues));
    sortLabel->setBuddy(sort_);
    header->addWidget(sortLabel);
    header->addWidget(sort_);
    auto *duesButton = new QPushButton(u"Dues Report"_s);
    duesButton->setObjectName(u"duesReportButton"_s);
    duesButton->setToolTip(u"Buyers who owe, by the age of their dues"_s);
    duesButton->setIcon(Icons::icon("account_balance_wallet"_icon, 18, &ThemeColors::primary));
    duesButton->setAutoDefault(false);
    header->addWidget(duesButton);
    auto *exportButton = new ExportCsvButton;
    exportButton->setSource(model_, {BuyerTableModel::Actions});
    exportButton->setBaseName(u"buyers"_s);
    header->addWidget(exportButton);
    addButton_->setObjectName(u"addBuyerButton"_s);
    addButton_->setToolTip(u"Add Buyer (Ctrl+N)"_s);
    addButton_->setShortcut(QKeySequence::New);
    addButton_->setProperty("filled", true);
    addButton_->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
    header->addWidget(addButton_);
    column->addLayout(header);

    auto *empty = new EmptyState("people"_icon, u"No buyers yet"_s);
    empty->setObjectName(u"buyersEmpty"_s);
    stack_->addWidget(empty);
    table_->setObjectName(u"buyersTable"_s);
    table_->setAccessibleName(u"Buyers"_s);
    table_->setModel(model_);
    // The row actions: the icons, the row's context menu and Enter or Delete on the row.
    table_->setRowActions(BuyerTableModel::Actions,
                          {{BuyerTableModel::AccountAction, "account_balance_wallet"_icon, {}, u"Account"_s,
                            QKeySequence(Qt::Key_Enter)},
                           {BuyerTableModel::EditAction, "edit"_icon, {}, u"Edit"_s, QKeySequence(Qt::Key_F2)},
                           {BuyerTableModel::DeleteAction, "delete"_icon, StatusColors::Red, u"Delete"_s,
                            QKeySequence(QKeySequence::Delete)}});
    stack_->addWidget(tableCard(table_));
    column->addWidget(stack_, 1);

    table_->setSortingEnabled(true);
    table_->sortByColumn(BuyerTableModel::Name, Qt::AscendingOrder);
    connect(sort_, &QComboBox::currentIndexChanged, this, [this] {
        const int column = sort_->currentData().toInt();
        table_->sortByColumn(column, column == BuyerTableModel::Dues ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // A click on a header: only the name and the dues sort; the picker follows.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (column != model_->sortColumn()) {
                    const QSignalBlocker quietHeader(table_->horizontalHeader());
                    table_->horizontalHeader()->setSortIndicator(model_->sortColumn(), order);
                }
                const QSignalBlocker quiet(sort_);
                sort_->setCurrentIndex(std::max(0, sort_->findData(model_->sortColumn())));
            });
    connect(duesButton, &QPushButton::clicked, this, [this] { openDuesReport(this); });
    connect(addButton_, &QPushButton::clicked, this, [this] { openBuyerDialog(std::nullopt); });
    connect(table_, &StockTable::rowActionTriggered, this,
            [this](const QModelIndex &index, int action) { runAction(index.row(), action); });
    connect(&Providers::buyer(), &BuyerProvider::changed, this, &CustomersSection::redraw);
    connect(&Providers::auth(), &AuthProvider::changed, this, &CustomersSection::redraw);
    redraw();

    // After the first frame: load once for the whole run.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::buyer().isLoaded()) {
            auto task = Providers::buyer().load();
            detach(this, std::move(task));
        }
    });
}

CustomersSection::~CustomersSection() = default;

void CustomersSection::redraw()
{
    const bool admin = Providers::auth().isAdmin();
    addButton_->setVisible(admin);
    const int current = table_->currentIndex().row();
    model_->setAdmin(admin);
    model_->setBuyers(Providers::buyer().buyers());
    table_->setColumnWidths({240, 150, -1, 130, admin ? 130 : 60});
    if (current >= 0 && model_->rowCount() > 0)
        table_->setCurrentIndex(table_->model()->index(std::min(current, model_->rowCount() - 1), 0));
    stack_->setCurrentIndex(Providers::buyer().buyers().isEmpty() ? 0 : 1);
}

void CustomersSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switch: the button's icon takes the new colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        addButton_->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
}

void CustomersSection::runAction(int row, int action)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const Buyer buyer = model_->buyerAt(row);
    if (action == BuyerTableModel::AccountAction) {
        openBuyerAccount(this, buyer);
        return;
    }
    if (!model_->isAdmin())
        return;
    if (action == BuyerTableModel::EditAction)
        openBuyerDialog(buyer);
    else
        detach(this, confirmDelete(buyer));
}

void CustomersSection::openBuyerDialog(std::optional<Buyer> buyer)
{
    ::openBuyerDialog(this, std::move(buyer));
}

QCoro::Task<> CustomersSection::confirmDelete(Buyer buyer)
{
    QPointer<CustomersSection> self(this);
    const QString title = u"Delete Buyer"_s;
    const QString message = u"Delete \"%1\"? This will not remove their demand history."_s.arg(buyer.name);
    const QString confirmText = u"Delete"_s;
    auto confirm = showConfirmDialog(this, title, message, confirmText);
    const bool confirmed = co_await confirm;
    if (!confirmed || !self)
        co_return;
    auto task = Providers::buyer().deleteBuyer(buyer.id);
    co_await storeCall(this, std::move(task));
}
