#include "sections/sales/reprint_dialog.h"

#include "providers/providers.h"
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/sales/receipt_dialog.h"
#include "sections/sales/return_dialog.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString normalNumber(const QString &number)
{
    return number.trimmed().toUpper();
}

QString notFoundText(const QString &number)
{
    return number.startsWith(u"CN-"_s) ? u"There is no credit note %1"_s.arg(number)
                                       : u"There is no receipt %1"_s.arg(number);
}

} // namespace

QCoro::Task<ReprintTarget> findReprintTarget(QString number)
{
    number = normalNumber(number);
    ReprintTarget target;
    if (number.startsWith(u"CN-"_s)) {
        auto finding = Providers::returns().findReturn(number);
        target.creditNote = co_await finding;
    } else {
        auto finding = Providers::sale().findReceipt(number);
        target.receipt = co_await finding;
    }
    co_return target;
}

ReprintDialog::ReprintDialog(QWidget *context)
    : CardDialog(context, u"Reprint"_s, 360)
    , number_(new TextField(u"Receipt or credit note number"_s, card()))
    , reprint_(new BusyButton(u"Reprint"_s))
{
    setObjectName(u"reprintDialog"_s);
    auto *intro = new QLabel(u"Type or scan the number of a receipt (DS-…) or a credit note (CN-…). The paper "
                             "is marked \u201CReprint\u201D."_s,
                             card());
    intro->setWordWrap(true);
    body()->addWidget(intro);
    number_->setObjectName(u"reprintNumberField"_s);
    number_->lineEdit()->setAccessibleDescription(u"Enter or Ctrl+Enter finds the receipt or credit note"_s);
    body()->addWidget(number_);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    cancel->setObjectName(u"reprintCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    reprint_->setObjectName(u"reprintFindButton"_s);
    reprint_->setProperty("filled", true);
    reprint_->setDefault(true);
    addAction(reprint_);
    addSubmitShortcut(this, reprint_);
    connect(reprint_, &QPushButton::clicked, this, [this] { detach(this, find()); });
    connect(number_, &TextField::submitted, this, [this] { detach(this, find()); });
    number_->lineEdit()->setFocus();
}

QCoro::Task<> ReprintDialog::find()
{
    const QString number = normalNumber(number_->text());
    if (finding_)
        co_return;
    if (number.isEmpty()) {
        number_->setError(u"Enter the number of a receipt or a credit note"_s);
        co_return;
    }
    QPointer<ReprintDialog> self(this);
    finding_ = true;
    reprint_->setBusy(true);
    number_->setError({});
    auto finding = findReprintTarget(number);
    const std::optional<ReprintTarget> found = co_await storeCall(this, std::move(finding), [self](const QString &t) {
        if (self)
            self->number_->setError(t);
    });
    if (!self)
        co_return;
    finding_ = false;
    reprint_->setBusy(false);
    if (!found)
        co_return;
    if (found->isEmpty()) {
        number_->setError(notFoundText(number));
        co_return;
    }
    found_ = *found;
    accept();
}

QCoro::Task<> showReprint(QWidget *context, ReprintTarget target)
{
    if (target.creditNote) {
        auto shown = showCreditNote(context, *target.creditNote, true);
        co_await shown;
    } else if (!target.receipt.isEmpty()) {
        auto shown = showReceiptDialog(context, target.receipt, true);
        co_await shown;
    }
}

QCoro::Task<> reprintDocument(QWidget *context)
{
    QPointer<ReprintDialog> dialog = new ReprintDialog(context);
    auto closed = runDialog(dialog);
    const int result = co_await closed;
    // The dialog is deleted later, so it can still be read here.
    if (result != QDialog::Accepted || !dialog || !context)
        co_return;
    auto shown = showReprint(context, dialog->found());
    co_await shown;
}

QCoro::Task<> reprintNumber(QWidget *context, QString number)
{
    QPointer<QWidget> guard(context);
    number = normalNumber(number);
    auto finding = findReprintTarget(number);
    const std::optional<ReprintTarget> found = co_await storeCall(context, std::move(finding));
    if (!guard || !found)
        co_return;
    if (found->isEmpty()) {
        showMessage(context, notFoundText(number));
        co_return;
    }
    auto shown = showReprint(context, *found);
    co_await shown;
}
