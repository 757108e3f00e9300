#include "sections/settings/partners_dialog.h"

#include "models/name_rules.h"
#include "providers/partner_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString oneDecimal(double x)
{
    return QString::number(x, 'f', 1);
}

QToolButton *iconButton(IconName icon, IconTint color, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(icon, 20, color));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QFrame *thinDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", u"divider"_s);
    line->setFixedHeight(1);
    return line;
}

} // namespace

PartnersDialog::PartnersDialog(QWidget *context)
    : CardDialog(context, u"Partners"_s, 400),
      empty_(new QLabel(u"No partners defined yet."_s)),
      scroll_(new QScrollArea),
      list_(new QVBoxLayout),
      totalRow_(new QWidget),
      total_(new QLabel),
      totalWarning_(new QLabel)
{
    setObjectName(u"partnersDialog"_s);
    empty_->setObjectName(u"partnersEmpty"_s);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(60);
    body()->addWidget(empty_);

    auto *listHost = new QWidget;
    listHost->setObjectName(u"partnersList"_s);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    auto *hostLayout = new QVBoxLayout(listHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addLayout(list_);
    hostLayout->addStretch();
    scroll_->setWidget(listHost);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMaximumHeight(320);
    scroll_->setFocusPolicy(Qt::NoFocus);
    body()->addWidget(scroll_);

    auto *totalLayout = new QVBoxLayout(totalRow_);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    totalLayout->addWidget(thinDivider(totalRow_));
    auto *line = new QHBoxLayout;
    total_->setObjectName(u"partnersTotal"_s);
    line->addWidget(total_);
    totalWarning_->setObjectName(u"partnersTotalWarning"_s);
    totalWarning_->setPixmap(Icons::pixmap("warning"_icon, 18, StatusColors::Red));
    totalWarning_->setAccessibleName(u"More than 100% allocated"_s);
    line->addWidget(totalWarning_);
    line->addStretch();
    totalLayout->addLayout(line);
    body()->addWidget(totalRow_);

    auto *add = new QPushButton(Icons::icon("add"_icon, 18, &ThemeColors::onSecondaryContainer),
                                u"Add Partner"_s);
    add->setObjectName(u"addPartnerButton"_s);
    add->setProperty("tonal", true);
    add->setAutoDefault(false);
    body()->addWidget(add);
    connect(add, &QPushButton::clicked, this, [this] { detach(this, openForm(std::nullopt)); });

    QPushButton *close = addTextAction(u"Close"_s);
    close->setObjectName(u"partnersCloseButton"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    connect(&Providers::partner(), &PartnerProvider::changed, this, &PartnersDialog::redraw);
    redraw();
}

void PartnersDialog::redraw()
{
    const PartnerProvider &provider = Providers::partner();
    const QList<Partner> &partners = provider.partners();
    while (QLayoutItem *item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < partners.size(); ++i) {
        const Partner partner = partners[i];
        if (i > 0)
            list_->addWidget(thinDivider(nullptr));
        auto *row = new QWidget;
        row->setObjectName(u"partnerRow"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 6, 0, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(partner.name);
        name->setObjectName(u"partnerName"_s);
        name->setStyleSheet(u"font-size: 10.5pt;"_s);
        texts->addWidget(name);
        auto *share = new QLabel(oneDecimal(partner.sharePct) + u"% of profit"_s);
        share->setObjectName(u"partnerShare"_s);
        share->setProperty("role", u"caption"_s);
        texts->addWidget(share);
        layout->addLayout(texts, 1);
        QToolButton *edit = iconButton("edit"_icon, &ThemeColors::onSurfaceVariant, u"Edit"_s, row);
        edit->setObjectName(u"editPartnerButton"_s);
        edit->setAccessibleDescription(partner.name);
        layout->addWidget(edit);
        QToolButton *removeButton = iconButton("delete"_icon, StatusColors::Red, u"Remove"_s, row);
        removeButton->setObjectName(u"removePartnerButton"_s);
        removeButton->setAccessibleDescription(partner.name);
        layout->addWidget(removeButton);
        connect(edit, &QToolButton::clicked, this, [this, partner] { detach(this, openForm(partner)); });
        connect(removeButton, &QToolButton::clicked, this, [this, partner] { detach(this, remove(partner)); });
        list_->addWidget(row);
    }
    const bool none = partners.isEmpty();
    empty_->setVisible(none);
    empty_->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Grey.name()));
    scroll_->setVisible(!none);
    totalRow_->setVisible(!none);
    const double total = provider.totalSharePct();
    const bool over = total > 100.0;
    total_->setText(u"Total allocated: %1%"_s.arg(oneDecimal(total)));
    total_->setStyleSheet(over ? u"font-weight: 600; color: %1;"_s.arg(StatusColors::Red.name())
                               : u"font-weight: 600;"_s);
    totalWarning_->setVisible(over);
}

QCoro::Task<> PartnersDialog::openForm(std::optional<Partner> partner)
{
    const PartnerProvider &provider = Providers::partner();
    QSet<QString> names;
    double otherTotal = 0.0;
    for (const Partner &p : provider.partners()) {
        if (partner && p.id == partner->id)
            continue;
        names.insert(p.name.toLower());
        otherTotal += p.sharePct;
    }
    auto *form = new PartnerFormDialog(this, std::move(partner), std::move(names), otherTotal);
    auto closed = runDialog(form);
    co_await closed;
}

QCoro::Task<> PartnersDialog::remove(Partner partner)
{
    QPointer<PartnersDialog> self(this);
    auto asked = showConfirmDialog(this, u"Remove Partner"_s, u"Remove \"%1\" from partners?"_s.arg(partner.name),
                                   u"Remove"_s, StatusColors::Red);
    const bool confirmed = co_await asked;
    if (!confirmed || !self)
        co_return;
    // The row's place in the list: after it goes, the keyboard moves on to the row that takes
    // its place (or the one before, or the list's own button when it was the last).
    const QList<Partner> &before = Providers::partner().partners();
    const auto at = std::find_if(before.cbegin(), before.cend(), [&](const Partner &p) { return p.id == partner.id; });
    const int row = int(at - before.cbegin());
    auto task = Providers::partner().deletePartner(partner.id);
    const bool removed = co_await storeCall(this, std::move(task));
    if (removed && self)
        focusRow(row);
}

void PartnersDialog::focusRow(int row)
{
    QList<QWidget *> rows;
    for (int i = 0; i < list_->count(); ++i)
        if (QWidget *w = list_->itemAt(i)->widget(); w && w->objectName() == u"partnerRow"_s)
            rows.append(w);
    QWidget *target = findChild<QPushButton *>(u"addPartnerButton"_s);
    if (!rows.isEmpty())
        target = rows.at(std::clamp(row, 0, int(rows.size()) - 1))->findChild<QToolButton *>(u"editPartnerButton"_s);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

PartnerFormDialog::PartnerFormDialog(QWidget *context, std::optional<Partner> partner, QSet<QString> otherNames,
                                     double otherTotal)
    : CardDialog(context, partner ? u"Edit Partner"_s : u"Add Partner"_s, 300),
      partner_(std::move(partner)),
      otherNames_(std::move(otherNames)),
      otherTotal_(otherTotal),
      name_(new TextField(u"Partner Name"_s)),
      share_(new TextField(u"Profit Share"_s)),
      formError_(new QLabel),
      saveButton_(new BusyButton(partner_ ? u"Update"_s : u"Add"_s))
{
    setObjectName(u"partnerFormDialog"_s);
    name_->setObjectName(u"partnerNameField"_s);
    if (partner_)
        name_->setText(partner_->name);
    body()->addWidget(name_);

    share_->setObjectName(u"partnerShareField"_s);
    share_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (partner_)
        share_->setText(oneDecimal(partner_->sharePct));
    // Up to three digits, a point and one more digit: whatever else is typed is cut away.
    connect(share_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        static const QRegularExpression allowed(u"^\\d{0,3}\\.?\\d{0,1}"_s);
        const QString kept = allowed.match(text).captured(0);
        if (kept != text) {
            const int cursor = share_->lineEdit()->cursorPosition();
            share_->lineEdit()->setText(kept);
            share_->lineEdit()->setCursorPosition(std::min(cursor, int(kept.size())));
        }
    });
    auto *shareRow = new QHBoxLayout;
    shareRow->setSpacing(6);
    shareRow->addWidget(share_, 1);
    auto *suffix = new QLabel(u"%"_s);
    suffix->setAccessibleName(u"percent"_s);
    suffix->setObjectName(u"partnerShareSuffix"_s);
    shareRow->addWidget(suffix, 0, Qt::AlignTop);
    suffix->setContentsMargins(0, 28, 0, 0);
    body()->addLayout(shareRow);
    auto *hint = new QLabel(u"Available: %1%"_s.arg(oneDecimal(available())));
    hint->setObjectName(u"partnerAvailableHint"_s);
    hint->setProperty("role", u"caption"_s);
    body()->addWidget(hint);
    share_->lineEdit()->setAccessibleDescription(hint->text());

    formError_->setObjectName(u"partnerFormError"_s);
    formError_->setWordWrap(true);
    formError_->setProperty("role", u"fieldError"_s);
    formError_->hide();
    body()->addWidget(formError_);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"partnerSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(name_, &TextField::submitted, this, [this] { detach(this, save()); });
    connect(share_, &TextField::submitted, this, [this] { detach(this, save()); });
}

bool PartnerFormDialog::validate()
{
    const QString name = name_->text().trimmed();
    QString nameError;
    if (name.isEmpty())
        nameError = u"Name is required"_s;
    else if (otherNames_.contains(name.toLower()))
        nameError = u"Partner already exists"_s;
    else
        nameError = nameLengthError(name);
    name_->setError(nameError);

    const QString text = share_->text().trimmed();
    QString shareError;
    const std::optional<double> read = readNumber(text, NumberRange::AboveZero);
    const double share = read.value_or(0.0);
    if (text.isEmpty())
        shareError = u"Share % is required"_s;
    else if (!read)
        shareError = u"Must be greater than 0"_s;
    else if (share > 100)
        shareError = u"Cannot exceed 100%"_s;
    else if (otherTotal_ + share > 100)
        shareError = u"Total would exceed 100% (max %1%)"_s.arg(oneDecimal(available()));
    share_->setError(shareError);
    return nameError.isEmpty() && shareError.isEmpty();
}

QCoro::Task<> PartnerFormDialog::save()
{
    if (saveButton_->isBusy() || !validate())
        co_return;
    QPointer<PartnerFormDialog> self(this);
    formError_->hide();
    saveButton_->setBusy(true);
    const QString name = name_->text().trimmed();
    const double share = readNumber(share_->text()).value_or(0.0);
    PartnerProvider &provider = Providers::partner();
    auto task = partner_ ? provider.updatePartner(partner_->id, name, share) : provider.addPartner(name, share);
    // The store has the last word (a removed partner keeps its name): its refusal stays in the form.
    const bool saved = co_await storeCall(this, std::move(task), [this](const QString &error) {
        formError_->setText(error);
        formError_->show();
    });
    if (!self)
        co_return;
    saveButton_->setBusy(false);
    if (saved)
        accept();
}
