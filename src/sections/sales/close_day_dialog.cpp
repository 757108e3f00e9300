#include "sections/sales/close_day_dialog.h"

#include "providers/day_close_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_field.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QDate Earliest(2020, 1, 1);

// Ctrl+Enter, on either Enter key, anywhere in the dialog.
template <typename F> void submitOnCtrlEnter(QWidget *dialog, F submit)
{
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, dialog);
        QObject::connect(shortcut, &QShortcut::activated, dialog, submit);
    }
}

std::optional<double> amountOf(const TextField *field)
{
    return readNumber(field->text(), NumberRange::ZeroOrMore);
}

void moneyInput(TextField *field)
{
    auto *validator = new QDoubleValidator(0, 1e12, 2, field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    field->lineEdit()->setValidator(validator);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->lineEdit()->setPlaceholderText(u"0.00"_s);
}

class CloseDayDialog final : public CardDialog
{
public:
    explicit CloseDayDialog(QWidget *context)
        // In a shop of several counters, the counter whose drawer is counted.
        : CardDialog(context,
                     Providers::dayClose().severalCounters() ? u"Close Day — "_s + Providers::dayClose().counter()
                                                             : u"Close Day"_s,
                     440)
        , date_(new DateField(QDate::currentDate(), Earliest, u"dd MMM yyyy"_s, u"Day to close"_s))
        , grid_(new QGridLayout)
        , float_(new TextField(u"Opening float *"_s))
        , counted_(new TextField(u"Cash counted *"_s))
        , difference_(new QLabel)
        , error_(new QLabel)
        , close_(new BusyButton(u"Close Day"_s))
    {
        setObjectName(u"closeDayDialog"_s);
        auto *dateRow = new QHBoxLayout;
        dateRow->addWidget(captionLabel(u"Day"_s, card(), date_));
        dateRow->addStretch(1);
        date_->setObjectName(u"closeDayDate"_s);
        dateRow->addWidget(date_);
        body()->addLayout(dateRow);

        grid_->setHorizontalSpacing(16);
        grid_->setVerticalSpacing(4);
        heading(u"Sales"_s);
        figure(u"Cash (less change given)"_s, u"cashSales"_s);
        figure(u"UPI"_s, u"upiSales"_s);
        figure(u"Card"_s, u"cardSales"_s);
        figure(u"Credit"_s, u"creditSales"_s);
        heading(u"Payments received"_s);
        figure(u"Cash"_s, u"cashReceived"_s);
        figure(u"UPI"_s, u"upiReceived"_s);
        figure(u"Card"_s, u"cardReceived"_s);
        heading(u"Refunds"_s);
        figure(u"Cash"_s, u"cashRefunds"_s);
        figure(u"UPI"_s, u"upiRefunds"_s);
        figure(u"Card"_s, u"cardRefunds"_s);
        figure(u"Credit (off the dues)"_s, u"creditRefunds"_s);
        heading(u"Cash drawer"_s);
        figure(u"Cash paid in"_s, u"cashIn"_s);
        figure(u"Cash paid out"_s, u"cashOut"_s);
        floatLabel_ = figure(u"Opening float"_s, u"openingFloat"_s);
        expected_ = figure(u"Expected cash"_s, u"expectedCash"_s, true);
        body()->addLayout(grid_);

        float_->setObjectName(u"openingFloatField"_s);
        moneyInput(float_);
        float_->hide();
        body()->addWidget(float_);
        counted_->setObjectName(u"countedCashField"_s);
        moneyInput(counted_);
        body()->addWidget(counted_);
        difference_->setObjectName(u"cashDifference"_s);
        difference_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = difference_->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
        difference_->setFont(bold);
        auto *differenceRow = new QHBoxLayout;
        auto *differenceCaption = new QLabel(u"Difference"_s);
        differenceCaption->setFont(bold);
        differenceRow->addWidget(differenceCaption);
        differenceRow->addStretch(1);
        differenceRow->addWidget(difference_);
        body()->addLayout(differenceRow);
        error_->setObjectName(u"closeDayError"_s);
        error_->setProperty("role", u"fieldError"_s);
        error_->setWordWrap(true);
        error_->hide();
        body()->addWidget(error_);

        cancel_ = addTextAction(u"Cancel"_s);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        close_->setObjectName(u"closeDayButton"_s);
        close_->setFilled(true);
        close_->setAutoDefault(false);
        close_->setEnabled(false);
        close_->setToolTip(u"Close Day (Ctrl+Enter)"_s);
        close_->setAccessibleDescription(u"Ctrl+Enter closes the day from any field"_s);
        addAction(close_);

        connect(close_, &QPushButton::clicked, this, [this] { detach(this, save()); });
        submitOnCtrlEnter(this, [this] {
            if (close_->isEnabled())
                detach(this, save());
        });
        // Queued: the Enter that asks must not also answer the question that follows.
        connect(
            counted_, &TextField::submitted, this, [this] { detach(this, save()); }, Qt::QueuedConnection);
        connect(float_, &TextField::submitted, this, [this] { counted_->lineEdit()->setFocus(); });
        connect(counted_->lineEdit(), &QLineEdit::textChanged, this, &CloseDayDialog::showDifference);
        connect(float_->lineEdit(), &QLineEdit::textChanged, this, &CloseDayDialog::showDifference);
        connect(date_, &QDateEdit::dateChanged, this, [this] { detach(this, readFigures()); });
        connect(date_, &DateField::submitted, this, [this] { counted_->lineEdit()->setFocus(); });
        counted_->lineEdit()->setFocus();
    }

    QCoro::Task<> start()
    {
        QPointer<CloseDayDialog> self(this);
        auto &holder = Providers::dayClose();
        if (!holder.isLoaded()) {
            auto loading = holder.load();
            if (!co_await storeCall(this, std::move(loading), errorSink()) || !self)
                co_return;
        }
        auto proposing = holder.dayToClose();
        const std::optional<QString> day = co_await storeCall(this, std::move(proposing), errorSink());
        if (!self || !day)
            co_return;
        // Days are closed in order: none on or before this counter's last close, unless it was
        // reopened, when its day is the one to close. The other counters close their own drawers.
        QDate earliest = Earliest;
        if (const std::optional<DayClose> own = holder.lastOwnClose()) {
            const QDate last = QDate::fromString(own->closeDate, Qt::ISODate);
            earliest = own->reopening ? last : last.addDays(1);
        }
        const QDate proposed = QDate::fromString(*day, Qt::ISODate);
        if (earliest > QDate::currentDate()) {
            showError(u"Today is already closed"_s);
            co_return;
        }
        const QSignalBlocker quiet(date_);
        date_->setDateRange(earliest, QDate::currentDate());
        date_->setDate(proposed.isValid() ? proposed : QDate::currentDate());
        co_await readFigures();
    }

    std::optional<DayClose> written() const { return written_; }

protected:
    bool closingBlocked() const override { return close_->isBusy(); }

private:
    void heading(const QString &text)
    {
        auto *label = new QLabel(text);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        label->setContentsMargins(0, grid_->rowCount() ? 8 : 0, 0, 0);
        grid_->addWidget(label, grid_->rowCount(), 0, 1, 2);
    }

    QLabel *figure(const QString &name, const QString &objectName, bool strong = false)
    {
        const int row = grid_->rowCount();
        auto *caption = new QLabel(name);
        auto *value = new QLabel(u"—"_s);
        value->setObjectName(objectName);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setProperty("caption", name);
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        value->setFocusPolicy(Qt::NoFocus);
        if (strong) {
            QFont font = value->font();
            font.setBold(true);
            value->setFont(font);
            caption->setFont(font);
        }
        caption->setContentsMargins(12, 0, 0, 0);
        grid_->addWidget(caption, row, 0);
        grid_->addWidget(value, row, 1);
        grid_->setColumnStretch(0, 1);
        return value;
    }

    void setFigure(const QString &objectName, double amount)
    {
        if (auto *label = card()->findChild<QLabel *>(objectName)) {
            label->setText(formatCurrency(amount));
            label->setAccessibleName(label->property("caption").toString() + u' ' + label->text());
        }
    }

    ErrorSink errorSink()
    {
        return [self = QPointer<CloseDayDialog>(this)](const QString &text) {
            if (self)
                self->showError(text);
        };
    }

    void showError(const QString &text)
    {
        error_->setText(text);
        error_->setAccessibleName(text);
        error_->setVisible(!text.isEmpty());
    }

    QCoro::Task<> readFigures()
    {
        QPointer<CloseDayDialog> self(this);
        const QString date = date_->date().toString(Qt::ISODate);
        figures_.reset();
        close_->setEnabled(false);
        showError({});
        auto reading = Providers::dayClose().figures(date);
        const std::optional<DayCloseFigures> f = co_await storeCall(this, std::move(reading), errorSink());
        // A later date chosen meanwhile brings its own figures.
        if (!self || !f || date_->date().toString(Qt::ISODate) != date)
            co_return;
        figures_ = *f;
        setFigure(u"cashSales"_s, f->cashSales);
        setFigure(u"upiSales"_s, f->upiSales);
        setFigure(u"cardSales"_s, f->cardSales);
        setFigure(u"creditSales"_s, f->creditSales);
        setFigure(u"cashReceived"_s, f->cashReceived);
        setFigure(u"upiReceived"_s, f->upiReceived);
        setFigure(u"cardReceived"_s, f->cardReceived);
        setFigure(u"cashRefunds"_s, fromPaise(f->cashRefundsPaise));
        setFigure(u"upiRefunds"_s, fromPaise(f->upiRefundsPaise));
        setFigure(u"cardRefunds"_s, fromPaise(f->cardRefundsPaise));
        setFigure(u"creditRefunds"_s, fromPaise(f->creditRefundsPaise));
        setFigure(u"cashIn"_s, fromPaise(f->cashInPaise));
        setFigure(u"cashOut"_s, fromPaise(f->cashOutPaise));
        // The float is entered at the first close and carried over from then on.
        const bool first = !f->floatFromClose;
        float_->setVisible(first);
        floatLabel_->setToolTip(first ? QString() : u"Carried over from "_s + closeNumber(f->floatFromNumber));
        if (first && float_->text().isEmpty())
            float_->lineEdit()->setFocus();
        close_->setEnabled(true);
        showDifference();
    }

    void showDifference()
    {
        if (!figures_)
            return;
        const std::optional<double> typedFloat = amountOf(float_);
        const double opening = figures_->floatFromClose ? figures_->openingFloat : typedFloat.value_or(0.0);
        setFigure(u"openingFloat"_s, opening);
        if (figures_->floatFromClose)
            floatLabel_->setAccessibleName(floatLabel_->accessibleName() + u", carried over from "_s +
                                           closeNumber(figures_->floatFromNumber));
        const double expected = figures_->expectedCashWith(opening);
        setFigure(u"expectedCash"_s, expected);
        const std::optional<double> counted = amountOf(counted_);
        if (!counted) {
            difference_->setText(u"—"_s);
            difference_->setAccessibleName(u"Difference: count the cash first"_s);
            difference_->setStyleSheet({});
            return;
        }
        const qint64 paise = toPaise(*counted) - toPaise(expected);
        const QColor colour = paise < 0 ? StatusColors::Red : paise > 0 ? StatusColors::Orange : StatusColors::Green;
        difference_->setText(cashDifferenceText(expected, *counted));
        difference_->setAccessibleName(u"Difference: "_s + difference_->text());
        difference_->setStyleSheet(u"QLabel { color: %1; }"_s.arg(colour.name()));
    }

    void setSaving(bool saving)
    {
        close_->setBusy(saving);
        cancel_->setEnabled(!saving);
        date_->setEnabled(!saving);
        float_->setEnabled(!saving);
        counted_->setEnabled(!saving);
    }

    QCoro::Task<> save()
    {
        if (close_->isBusy() || !figures_)
            co_return;
        const DayCloseFigures f = *figures_;
        std::optional<double> opening;
        if (!f.floatFromClose) {
            opening = amountOf(float_);
            float_->setError(opening ? QString() : u"Required"_s);
            if (!opening) {
                float_->lineEdit()->setFocus();
                co_return;
            }
        }
        const std::optional<double> counted = amountOf(counted_);
        counted_->setError(counted ? QString() : u"Required"_s);
        if (!counted) {
            counted_->lineEdit()->setFocus();
            co_return;
        }
        QPointer<CloseDayDialog> self(this);
        const double expected = f.expectedCashWith(opening.value_or(f.openingFloat));
        auto asking = showConfirmDialog(
            this, u"Close Day"_s,
            u"Close %1 with %2 counted (%3)? A closed day takes no more sales, and its close cannot be changed."_s.arg(
                date_->date().toString(u"dd MMM yyyy"_s), formatCurrency(*counted),
                cashDifferenceText(expected, *counted)),
            u"Close Day"_s, AppTheme::current().primary);
        if (!co_await asking || !self)
            co_return;
        setSaving(true);
        showError({});
        auto closing = Providers::dayClose().closeDay(f.date, opening, *counted);
        const std::optional<DayClose> close = co_await storeCall(this, std::move(closing), errorSink());
        if (!self)
            co_return;
        setSaving(false);
        if (close) {
            written_ = close;
            accept();
        }
    }

    DateField *date_;
    QGridLayout *grid_;
    QLabel *floatLabel_ = nullptr;
    QLabel *expected_ = nullptr;
    TextField *float_;
    TextField *counted_;
    QLabel *difference_;
    QLabel *error_;
    QPushButton *cancel_ = nullptr;
    BusyButton *close_;
    std::optional<DayCloseFigures> figures_;
    std::optional<DayClose> written_;
};

} // namespace

QCoro::Task<std::optional<DayClose>> runCloseDayDialog(QWidget *context)
{
    QPointer<CloseDayDialog> dialog = new CloseDayDialog(context);
    auto shown = runDialog(dialog);
    auto starting = dialog->start();
    co_await starting;
    co_await shown;
    // runDialog deletes the dialog later: what it wrote is read before that.
    co_return dialog ? dialog->written() : std::nullopt;
}

namespace {

class ReopenDayDialog final : public CardDialog
{
public:
    ReopenDayDialog(QWidget *context, DayClose close)
        : CardDialog(context, u"Reopen Day"_s, 420)
        , close_(std::move(close))
        , reason_(new TextField(u"Reason *"_s))
        , error_(new QLabel)
        , reopen_(new BusyButton(u"Reopen Day"_s))
    {
        setObjectName(u"reopenDayDialog"_s);
        auto *text = new QLabel(u"%1 of %2 stays as it was written, with this reopening beside it. The day takes "
                                "sales again until it is closed anew under the next number."_s.arg(
                                    close_.number(), formatDate(close_.closeDate)));
        text->setObjectName(u"reopenDayText"_s);
        text->setWordWrap(true);
        body()->addWidget(text);
        reason_->setObjectName(u"reopenReasonField"_s);
        reason_->lineEdit()->setMaxLength(200);
        reason_->lineEdit()->setPlaceholderText(u"Why the day is opened again"_s);
        body()->addWidget(reason_);
        error_->setObjectName(u"reopenDayError"_s);
        error_->setProperty("role", u"fieldError"_s);
        error_->setWordWrap(true);
        error_->hide();
        body()->addWidget(error_);

        cancel_ = addTextAction(u"Cancel"_s);
        cancel_->setObjectName(u"reopenCancelButton"_s);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        reopen_->setObjectName(u"reopenDayButton"_s);
        reopen_->setFilled(true);
        reopen_->setAutoDefault(false);
        reopen_->setToolTip(u"Reopen Day (Ctrl+Enter)"_s);
        reopen_->setAccessibleDescription(u"Ctrl+Enter reopens the day once a reason is given"_s);
        addAction(reopen_);
        connect(reopen_, &QPushButton::clicked, this, [this] { detach(this, save()); });
        // Queued: the Enter that asks must not also answer the question that follows.
        connect(
            reason_, &TextField::submitted, this, [this] { detach(this, save()); }, Qt::QueuedConnection);
        submitOnCtrlEnter(this, [this] { detach(this, save()); });
        connect(reason_->lineEdit(), &QLineEdit::textEdited, this, [this] { reason_->setError({}); });
        reason_->lineEdit()->setFocus();
    }

    std::optional<DayClose> written() const { return written_; }

protected:
    bool closingBlocked() const override { return reopen_->isBusy(); }

private:
    void showError(const QString &text)
    {
        error_->setText(text);
        error_->setAccessibleName(text);
        error_->setVisible(!text.isEmpty());
        if (!text.isEmpty())
            showMessage(this, text);
    }

    QCoro::Task<> save()
    {
        if (reopen_->isBusy())
            co_return;
        const QString reason = reason_->text().trimmed();
        reason_->setError(reason.isEmpty() ? u"Required"_s : QString());
        if (reason.isEmpty()) {
            reason_->lineEdit()->setFocus();
            co_return;
        }
        QPointer<ReopenDayDialog> self(this);
        auto asking = showConfirmDialog(this, u"Reopen Day"_s,
                                        u"Reopen %1 (%2)? Sales can be taken on that day again until it is closed "
                                        "anew."_s.arg(formatDate(close_.closeDate), close_.number()),
                                        u"Reopen Day"_s, StatusColors::Orange);
        if (!co_await asking || !self)
            co_return;
        reopen_->setBusy(true);
        cancel_->setEnabled(false);
        reason_->setEnabled(false);
        showError({});
        auto reopening = Providers::dayClose().reopenClose(close_, reason);
        const std::optional<DayClose> reopened =
            co_await storeCall(this, std::move(reopening), [self](const QString &text) {
                if (self)
                    self->showError(text);
            });
        if (!self)
            co_return;
        reopen_->setBusy(false);
        cancel_->setEnabled(true);
        reason_->setEnabled(true);
        if (reopened) {
            written_ = reopened;
            accept();
        }
    }

    DayClose close_;
    TextField *reason_;
    QLabel *error_;
    QPushButton *cancel_ = nullptr;
    BusyButton *reopen_;
    std::optional<DayClose> written_;
};

} // namespace

QCoro::Task<std::optional<DayClose>> runReopenDayDialog(QWidget *context, DayClose close)
{
    QPointer<ReopenDayDialog> dialog = new ReopenDayDialog(context, std::move(close));
    co_await runDialog(dialog);
    co_return dialog ? dialog->written() : std::nullopt;
}

QCoro::Task<> showDayCloseDocument(QWidget *context, DayClose close)
{
    const QString title = u"Day Close %1 — %2"_s.arg(close.number(), formatDate(close.closeDate));
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(context, title, u"day-close-"_s + close.number(),
                             PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    dialog->setObjectName(u"dayCloseDocument"_s);
    dialog->setSaveTitle(u"Save Day Close"_s);
    auto shown = runDialog(dialog);
    auto make = Providers::dayClose().closePdf(close);
    const std::optional<QByteArray> pdf = co_await storeCall(dialog, std::move(make));
    if (dialog && pdf)
        dialog->setPdf(*pdf);
    co_await shown;
}

QCoro::Task<> showShopCloseDocument(QWidget *context, QString date)
{
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(context, u"Shop Close — "_s + formatDate(date), u"shop-close-"_s + date,
                             PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    dialog->setObjectName(u"shopCloseDocument"_s);
    dialog->setSaveTitle(u"Save Shop Close"_s);
    auto shown = runDialog(dialog);
    auto reading = Providers::dayClose().shopClose(date);
    const std::optional<ShopClose> close = co_await storeCall(dialog, std::move(reading));
    if (dialog && close) {
        auto make = Providers::dayClose().shopClosePdf(*close);
        const std::optional<QByteArray> pdf = co_await storeCall(dialog, std::move(make));
        if (dialog && pdf)
            dialog->setPdf(*pdf);
    }
    co_await shown;
}
