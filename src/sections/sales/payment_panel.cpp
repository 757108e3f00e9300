#include "sections/sales/payment_panel.h"

#include "utils/money.h"
#include "utils/number_utils.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QList<PaymentMode> SplitModes{PaymentMode::Cash, PaymentMode::Upi, PaymentMode::Card, PaymentMode::Credit};

QLineEdit *amountField(const QString &name, const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAccessibleName(name);
    field->setPlaceholderText(u"0.00"_s);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *validator = new QDoubleValidator(0, 1e12, 2, field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    field->setValidator(validator);
    field->setFixedWidth(110);
    return field;
}

// In the theme's error colour, which follows a switch of theme.
void markError(QLabel *label, bool error)
{
    const QVariant role = error ? QVariant(u"fieldError"_s) : QVariant();
    if (label->property("role") == role)
        return;
    label->setProperty("role", role);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

QLabel *caption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setProperty("role", u"caption"_s);
    label->setBuddy(buddy);
    return label;
}

} // namespace

PaymentPanel::PaymentPanel(QWidget *parent)
    : QWidget(parent)
    , modes_(new QButtonGroup(this))
    , details_(new QStackedWidget)
    , received_(amountField(u"Received"_s, u"cashReceivedField"_s))
    , change_(new QLabel)
    , left_(new QLabel)
    , creditHint_(new QLabel(u"The total goes on the buyer's account: choose the buyer above."_s))
{
    setObjectName(u"paymentPanel"_s);
    // The modes in one row, what the chosen one asks for under them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    column->addLayout(row);

    auto *title = new QLabel(u"Payment"_s);
    title->setProperty("role", u"caption"_s);
    row->addWidget(title);
    // The modes as one group, named as its caption would be.
    auto *modes = new QWidget;
    modes->setObjectName(u"paymentModes"_s);
    modes->setAccessibleName(u"Mode"_s);
    auto *segments = new QHBoxLayout(modes);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const QStringList names{u"Cash"_s, u"UPI"_s, u"Card"_s, u"Split"_s, u"Credit"_s};
    const QStringList objectNames{u"payCash"_s, u"payUpi"_s, u"payCard"_s, u"paySplit"_s, u"payCredit"_s};
    for (int i = 0; i < ChoiceCount; ++i) {
        auto *button = new QPushButton(names[i]);
        button->setObjectName(objectNames[i]);
        button->setCheckable(true);
        button->setAutoDefault(false);
        const auto key = QKeySequence(Qt::Key_F6 + i);
        button->setToolTip(u"%1 (%2)"_s.arg(names[i], key.toString(QKeySequence::NativeText)));
        button->setAccessibleDescription(u"Payment by %1, %2"_s.arg(names[i], key.toString(QKeySequence::NativeText)));
        button->setProperty("segment", i == 0 ? u"first"_s : i == ChoiceCount - 1 ? u"last"_s : u"middle"_s);
        modes_->addButton(button, i);
        segments->addWidget(button);
        // Anywhere in the form, as a keyboard-first till expects.
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            choose(Choice(i));
            if (QWidget *field = firstField(); field->isVisible()) {
                field->setFocus(Qt::ShortcutFocusReason);
            }
        });
    }
    modes_->setExclusive(true);
    modes_->button(Cash)->setChecked(true);
    row->addWidget(modes);
    row->addStretch(1);

    // Cash: what was handed over, and the change.
    auto *cash = new QWidget;
    auto *cashRow = new QHBoxLayout(cash);
    cashRow->setContentsMargins(0, 0, 0, 0);
    cashRow->addWidget(caption(u"Received"_s, received_));
    cashRow->addWidget(received_);
    change_->setObjectName(u"changeLabel"_s);
    change_->setMinimumWidth(change_->fontMetrics().horizontalAdvance(u"Change ₹00,00,000.00"_s));
    cashRow->addWidget(change_);
    cashRow->addStretch(1);
    details_->addWidget(cash);
    // UPI or card: nothing to ask.
    details_->addWidget(new QWidget);
    // Split: an amount per mode and what is left to allocate.
    auto *split = new QWidget;
    auto *splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    for (PaymentMode mode : SplitModes) {
        auto *field = amountField(paymentModeLabel(mode), u"split"_s + paymentModeLabel(mode) + u"Field"_s);
        splitFields_.append(field);
        splitRow->addWidget(caption(paymentModeLabel(mode), field));
        splitRow->addWidget(field);
        connect(field, &QLineEdit::textChanged, this, &PaymentPanel::refresh);
    }
    left_->setObjectName(u"splitLeftLabel"_s);
    left_->setMinimumWidth(left_->fontMetrics().horizontalAdvance(u"Left to allocate ₹00,00,000.00"_s));
    splitRow->addWidget(left_);
    splitRow->addStretch(1);
    details_->addWidget(split);
    // Credit: where it goes.
    creditHint_->setObjectName(u"creditHint"_s);
    creditHint_->setProperty("role", u"caption"_s);
    auto *credit = new QWidget;
    auto *creditRow = new QHBoxLayout(credit);
    creditRow->setContentsMargins(0, 0, 0, 0);
    creditRow->addWidget(creditHint_);
    details_->addWidget(credit);
    column->addWidget(details_);

    // Toggled, not clicked: a screen reader's toggle chooses the mode too.
    connect(modes_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && Choice(id) != choice_) {
            choice_ = Choice(id);
            refresh();
        }
    });
    connect(received_, &QLineEdit::textChanged, this, &PaymentPanel::refresh);
    refresh();
}

void PaymentPanel::setTotal(qint64 totalPaise)
{
    if (totalPaise == total_)
        return;
    total_ = totalPaise;
    refresh();
}

void PaymentPanel::choose(Choice choice)
{
    if (QAbstractButton *button = modes_->button(choice))
        button->setChecked(true);
}

QWidget *PaymentPanel::firstField() const
{
    return choice_ == Split ? splitFields_.first() : static_cast<QWidget *>(received_);
}

QLineEdit *PaymentPanel::fieldToCorrect() const
{
    if (choice_ != Split)
        return received_;
    QLineEdit *firstEmpty = nullptr;
    QLineEdit *lastGiven = nullptr;
    qint64 paid = 0;
    for (QLineEdit *field : splitFields_) {
        const std::optional<double> amount = amountOf(field);
        if (amount && std::isnan(*amount))
            return field;
        if (!amount && !firstEmpty)
            firstEmpty = field;
        if (amount) {
            lastGiven = field;
            paid += toPaise(*amount);
        }
    }
    if (paid < total_ && firstEmpty)
        return firstEmpty;
    return lastGiven ? lastGiven : splitFields_.first();
}

void PaymentPanel::setBuyerChosen(bool chosen)
{
    creditHint_->setVisible(!chosen);
}

QStringList PaymentPanel::amounts() const
{
    QStringList texts{received_->text()};
    for (const QLineEdit *field : splitFields_)
        texts.append(field->text());
    return texts;
}

void PaymentPanel::setAmounts(const QStringList &amounts)
{
    QList<QLineEdit *> fields{received_};
    fields.append(splitFields_);
    for (qsizetype i = 0; i < fields.size() && i < amounts.size(); ++i)
        if (fields.at(i)->text() != amounts.at(i))
            fields.at(i)->setText(amounts.at(i));
}

std::optional<double> PaymentPanel::amountOf(const QLineEdit *field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A text that is not an amount stays apart from an empty field: the split says which to mend.
    return readNumber(text, NumberRange::Any).value_or(std::nan(""));
}

SalePayments PaymentPanel::payment() const
{
    SalePayments payment;
    switch (choice_) {
    case Cash:
        payment.parts = {{PaymentMode::Cash, fromPaise(total_)}};
        payment.cashReceived = amountOf(received_);
        break;
    case Upi:
        payment.parts = {{PaymentMode::Upi, fromPaise(total_)}};
        break;
    case Card:
        payment.parts = {{PaymentMode::Card, fromPaise(total_)}};
        break;
    case Credit:
        payment.parts = {{PaymentMode::Credit, fromPaise(total_)}};
        break;
    case Split:
    case ChoiceCount:
        for (qsizetype i = 0; i < SplitModes.size(); ++i)
            if (const auto amount = amountOf(splitFields_.at(i)); amount && toPaise(*amount) > 0)
                payment.parts.append({SplitModes.at(i), *amount});
        break;
    }
    return payment;
}

QString PaymentPanel::problem() const
{
    const SalePayments given = payment();
    if (choice_ == Cash) {
        if (given.cashReceived && (std::isnan(*given.cashReceived) || toPaise(*given.cashReceived) < total_))
            return u"The amount received is less than the total"_s;
        return {};
    }
    if (choice_ != Split)
        return {};
    qint64 paid = 0;
    for (const SalePayment &part : given.parts) {
        if (std::isnan(part.amount))
            return u"Enter the split amounts as numbers"_s;
        paid += toPaise(part.amount);
    }
    if (paid != total_)
        return u"The split amounts must add up to the total: %1 left to allocate"_s.arg(
            formatCurrency(fromPaise(total_ - paid)));
    return {};
}

void PaymentPanel::refresh()
{
    details_->setCurrentIndex(choice_ == Cash ? 0 : choice_ == Split ? 2 : choice_ == Credit ? 3 : 1);
    const SalePayments given = payment();
    if (given.cashReceived && !std::isnan(*given.cashReceived)) {
        const qint64 change = toPaise(*given.cashReceived) - total_;
        change_->setText(change >= 0 ? u"Change %1"_s.arg(formatCurrency(fromPaise(change)))
                                     : u"Short %1"_s.arg(formatCurrency(fromPaise(-change))));
        markError(change_, change < 0);
    } else {
        change_->clear();
    }
    change_->setAccessibleName(change_->text());
    if (choice_ == Split) {
        qint64 paid = 0;
        for (const SalePayment &part : given.parts)
            if (!std::isnan(part.amount))
                paid += toPaise(part.amount);
        const qint64 left = total_ - paid;
        left_->setText(left == 0  ? u"Allocated"_s
                       : left > 0 ? u"Left to allocate %1"_s.arg(formatCurrency(fromPaise(left)))
                                  : u"Over by %1"_s.arg(formatCurrency(fromPaise(-left))));
        markError(left_, left != 0);
        left_->setAccessibleName(left_->text());
    }
    emit changed();
}
