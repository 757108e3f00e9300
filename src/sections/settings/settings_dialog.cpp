#include "sections/settings/settings_dialog.h"

#include "widgets/message_bar.h"
#include "providers/catalog_provider.h"
#include "providers/day_close_provider.h"
#include "models/store_error.h"
#include "models/barcode.h"
#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/settings/backup_dialog.h"
#include "sections/settings/business_setup_dialog.h"
#include "providers/backup_provider.h"
#include "sections/settings/purge_data_dialog.h"
#include "sections/settings/user_management_dialog.h"
#include "widgets/store_call.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sections/settings/partners_dialog.h"

using namespace Qt::StringLiterals;

namespace {

// A clickable row: icon, title, optional line, chevron.
class LinkRow final : public QAbstractButton
{
public:
    LinkRow(const QString &title, const QString &subtitle, IconName icon, QWidget *parent)
        : QAbstractButton(parent), subtitle_(subtitle), icon_(icon)
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(subtitle.isEmpty() ? 48 : 60);
    }
    QSize sizeHint() const override { return {320, height()}; }
    // The line under the title; an invalid colour is the muted text colour.
    void setSubtitle(const QString &subtitle, const QColor &color = {})
    {
        subtitle_ = subtitle;
        subtitleColor_ = color;
        setAccessibleDescription(subtitle);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &c = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QColor bg = c.onSurface;
            bg.setAlphaF(0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        if (hasFocus())
            AppTheme::drawFocusRing(p, QRectF(rect()), 8);
        p.drawPixmap(8, (height() - 22) / 2, Icons::pixmap(icon_, 22, c.onSurfaceVariant));
        QFont f = font();
        f.setPointSizeF(10.5);
        p.setFont(f);
        p.setPen(c.onSurface);
        const QRect text = rect().adjusted(46, 0, -36, 0);
        if (subtitle_.isEmpty()) {
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, this->text());
        } else {
            p.drawText(text.adjusted(0, 8, 0, -height() / 2), Qt::AlignBottom | Qt::AlignLeft, this->text());
            QFont small = font();
            small.setPointSizeF(9);
            p.setFont(small);
            p.setPen(subtitleColor_.isValid() ? subtitleColor_ : c.onSurfaceVariant);
            p.drawText(text.adjusted(0, height() / 2 + 2, 0, 0), Qt::AlignTop | Qt::AlignLeft, subtitle_);
        }
        p.drawPixmap(width() - 30, (height() - 20) / 2, Icons::pixmap("chevron_right"_icon, 20, c.onSurfaceVariant));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString subtitle_;
    QColor subtitleColor_;
    IconName icon_;
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(u"settingsDivider"_s);
    return line;
}

void openUsers(QWidget *context)
{
    (new UserManagementDialog(context))->open();
}

void openBusiness(QWidget *context)
{
    (new BusinessSetupDialog(context))->open();
}

void openBackups(QWidget *context)
{
    (new BackupDialog(context))->open();
}

void openPurge(QWidget *context)
{
    (new PurgeDataDialog(context))->open();
}

void openPartners(QWidget *context)
{
    (new PartnersDialog(context))->open();
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *context, bool isAdmin)
    : CardDialog(context, u"Settings"_s, 320), context_(context)
{
    setObjectName(u"settingsDialog"_s);
    auto switchRow = [this](const QString &title, const QString &subtitle, QLabel *icon, QAbstractButton *toggle) {
        auto *row = new QWidget(card());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 0, 0, 0);
        layout->setSpacing(16);
        if (icon)
            layout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *label = new QLabel(title, row);
        label->setWordWrap(true);
        label->setStyleSheet(u"font-size: 10.5pt;"_s);
        texts->addWidget(label);
        if (!subtitle.isEmpty()) {
            auto *line = new QLabel(subtitle, row);
            line->setWordWrap(true);
            line->setProperty("role", u"caption"_s);
            texts->addWidget(line);
        }
        layout->addLayout(texts, 1);
        toggle->setParent(row);
        layout->addWidget(toggle);
        body()->addWidget(row);
    };

    darkModeIcon_ = new IconLabel({}, 22, card());
    darkMode_ = new ToggleSwitch(u"Dark Mode"_s, card(), ToggleSwitch::Label::Hidden);
    darkMode_->setObjectName(u"darkModeSwitch"_s);
    switchRow(u"Dark Mode"_s, {}, darkModeIcon_, darkMode_);
    zeroStock_ = new ToggleSwitch(u"Show Out-of-Stock Items in Sales"_s, card(), ToggleSwitch::Label::Hidden);
    zeroStock_->setObjectName(u"zeroStockSwitch"_s);
    stockIcon_ = new IconLabel(Icons::icon("inventory_2"_icon, 22, &ThemeColors::onSurfaceVariant), 22, card());
    auto *stockIcon = stockIcon_;
    switchRow(u"Show Out-of-Stock Items in Sales"_s, u"Include items with 0 remaining quantity"_s, stockIcon,
              zeroStock_);

    // Toggled, not clicked: a screen reader's toggle action flips the setting as a click does.
    // The holder flips back and signals when a choice cannot be saved; refresh() follows it.
    connect(darkMode_, &QAbstractButton::toggled, this, [this](bool checked) {
        detach(this, Providers::auth().setThemeMode(checked ? ThemeMode::Dark : ThemeMode::Light));
    });
    connect(zeroStock_, &QAbstractButton::toggled, this,
            [this](bool checked) { detach(this, Providers::auth().setShowZeroStockItems(checked)); });
    connect(&Providers::auth(), &AuthProvider::changed, this, &SettingsDialog::refresh);

    if (isAdmin) {
        body()->addWidget(divider(card()));
        addLinkRow(u"Manage Users"_s, {}, "manage_accounts"_icon, u"manageUsersRow"_s, openUsers);
        addLinkRow(u"Business Setup"_s, {}, "business"_icon, u"businessSetupRow"_s, openBusiness);
        addReceiptPaperRow();
        addStockDaysRows();
        addReturnDaysRow();
        addWeighedPatternRow();
        addCounterRow();
        addLinkRow(u"Partners"_s, u"Manage profit share partners"_s, "handshake"_icon, u"partnersRow"_s,
                   openPartners);
        auto *backups = static_cast<LinkRow *>(addLinkRow(u"Backups"_s, u"Last backup: …"_s, "archive"_icon,
                                                          u"backupsRow"_s, openBackups));
        auto showLastBackup = [backups] {
            const BackupProvider &provider = Providers::backup();
            backups->setSubtitle(u"Last backup: "_s + lastBackupText(provider.lastBackupAt()),
                                 provider.isLoaded() && provider.isOverdue() ? StatusColors::Orange : QColor());
        };
        connect(&Providers::backup(), &BackupProvider::changed, backups, showLastBackup);
        showLastBackup();
        detach(this, Providers::backup().load());
        addLinkRow(u"Purge Old Data"_s, u"Delete records older than 2 years"_s, "delete_sweep"_icon,
                   u"purgeRow"_s, openPurge);
    }
    body()->addWidget(divider(card()));
    auto *version = new QLabel(u"Quorvel v"_s + QStringLiteral(QUORVEL_VERSION), card());
    version->setObjectName(u"versionLabel"_s);
    version->setProperty("role", u"caption"_s);
    body()->addWidget(version);

    QPushButton *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

QAbstractButton *SettingsDialog::addLinkRow(const QString &title, const QString &subtitle, IconName icon,
                                            const QString &name, void (*opener)(QWidget *context))
{
    auto *row = new LinkRow(title, subtitle, icon, card());
    row->setObjectName(name);
    body()->addWidget(row);
    connect(row, &QAbstractButton::clicked, this, [this, opener] {
        QWidget *context = context_;
        accept();
        if (context && Providers::auth().isAdmin())
            opener(context);
    });
    return row;
}

void SettingsDialog::addReceiptPaperRow()
{
    // The A4 receipt of two copies, or one copy as long as its content on a roll printer.
    auto *row = new QWidget(card());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new IconLabel(Icons::icon("receipt"_icon, 22, &ThemeColors::onSurfaceVariant), 22, row));
    auto *paper = new QComboBox(row);
    auto *label = new QLabel(u"Receipt paper"_s, row);
    label->setBuddy(paper);
    label->setStyleSheet(u"font-size: 10.5pt;"_s);
    layout->addWidget(label, 1);
    paper->setObjectName(u"receiptPaperBox"_s);
    paper->setAccessibleName(u"Receipt paper"_s);
    for (ReceiptPaper p : {ReceiptPaper::A4TwoCopies, ReceiptPaper::Roll80, ReceiptPaper::Roll58})
        paper->addItem(receiptPaperLabel(p), QVariant::fromValue(int(p)));
    paper->setEnabled(false);
    layout->addWidget(paper);
    body()->addWidget(row);
    detach(this, [](QPointer<QComboBox> box) -> QCoro::Task<> {
        auto read = Providers::sale().receiptPaper();
        const std::optional<ReceiptPaper> current = co_await storeCall(box, std::move(read));
        if (!box)
            co_return;
        box->setCurrentIndex(std::max(0, box->findData(int(current.value_or(ReceiptPaper::A4TwoCopies)))));
        box->setEnabled(current.has_value());
    }(paper));
    connect(paper, &QComboBox::activated, this, [this, paper](int index) {
        detach(this, Providers::sale().setReceiptPaper(ReceiptPaper(paper->itemData(index).toInt())));
    });
}

void SettingsDialog::addStockDaysRows()
{
    // The expiry warning period and the days the suggested purchases order for, in one row to
    // keep the dialog on the screen; saved together.
    struct Field
    {
        QString name, accessibleName;
    };
    const QList<Field> fields{{u"expiryWarningBox"_s, u"Expiry warning (days)"_s},
                              {u"leadDaysBox"_s, u"Order lead time (days)"_s},
                              {u"coverDaysBox"_s, u"Order cover (days)"_s}};
    auto *row = new QWidget(card());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new IconLabel(Icons::icon("calendar_today"_icon, 22, &ThemeColors::onSurfaceVariant), 22, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *label = new QLabel(u"Stock days"_s, row);
    label->setStyleSheet(u"font-size: 10.5pt;"_s);
    texts->addWidget(label);
    auto *caption = new QLabel(u"Expiry · lead · cover"_s, row);
    caption->setProperty("role", u"caption"_s);
    texts->addWidget(caption);
    layout->addLayout(texts, 1);
    QList<QPointer<QSpinBox>> boxes;
    for (const Field &field : fields) {
        auto *box = new QSpinBox(row);
        box->setObjectName(field.name);
        box->setAccessibleName(field.accessibleName);
        box->setToolTip(field.accessibleName);
        box->setRange(0, 3650);
        box->setFixedWidth(50);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons); // typed, or Up and Down
        box->setEnabled(false);
        layout->addWidget(box);
        boxes.append(box);
    }
    label->setBuddy(boxes.first());
    body()->addWidget(row);
    detach(this, [](QList<QPointer<QSpinBox>> boxes) -> QCoro::Task<> {
        auto read = Providers::purchase().stockSettings();
        const std::optional<StockSettings> current = co_await storeCall(boxes.first(), std::move(read));
        if (!current || !boxes.first())
            co_return;
        const QList<int> values{current->expiryWarningDays, current->leadDays, current->coverDays};
        for (int i = 0; i < boxes.size(); ++i) {
            boxes.at(i)->setValue(values.at(i));
            boxes.at(i)->setEnabled(true);
        }
    }(boxes));
    for (QSpinBox *box : std::as_const(boxes))
        connect(box, &QSpinBox::editingFinished, this, [this, boxes] {
            if (!boxes.first()->isEnabled())
                return;
            detach(this, Providers::purchase().setStockSettings(
                             {boxes.at(0)->value(), boxes.at(1)->value(), boxes.at(2)->value()}));
        });
}

void SettingsDialog::addReturnDaysRow()
{
    // The days after a sale within which an operator takes goods back without an admin's
    // signature; the holder refuses anyone but an admin.
    auto *row = new QWidget(card());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(
        new IconLabel(Icons::icon("assignment_return"_icon, 22, &ThemeColors::onSurfaceVariant), 22, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *label = new QLabel(u"Return days"_s, row);
    label->setStyleSheet(u"font-size: 10.5pt;"_s);
    texts->addWidget(label);
    auto *caption = new QLabel(u"Operators, without an admin"_s, row);
    caption->setProperty("role", u"caption"_s);
    texts->addWidget(caption);
    layout->addLayout(texts, 1);
    auto *days = new QSpinBox(row);
    label->setBuddy(days);
    days->setObjectName(u"returnDaysBox"_s);
    days->setAccessibleName(u"Return days"_s);
    const QString help = u"Days after a sale within which an operator takes goods back without an admin's "
                         "signature"_s;
    days->setToolTip(help);
    days->setAccessibleDescription(help);
    days->setRange(0, 3650);
    days->setFixedWidth(60);
    days->setButtonSymbols(QAbstractSpinBox::NoButtons); // typed, or Up and Down
    days->setEnabled(false);
    layout->addWidget(days);
    body()->addWidget(row);
    detach(this, [](QPointer<QSpinBox> box) -> QCoro::Task<> {
        auto read = Providers::returns().operatorReturnDays();
        const std::optional<int> current = co_await storeCall(box, std::move(read));
        if (!box || !current)
            co_return;
        box->setValue(*current);
        box->setEnabled(true);
    }(days));
    connect(days, &QSpinBox::editingFinished, this, [this, days] {
        if (!days->isEnabled())
            return;
        detach(this, [](QPointer<SettingsDialog> self, QPointer<QSpinBox> box, int value) -> QCoro::Task<> {
            if (co_await storeCall(self, Providers::returns().setOperatorReturnDays(value))) {
                if (self)
                    showMessage(self, value == 1
                                          ? u"Operators take goods back within 1 day of the sale"_s
                                          : u"Operators take goods back within %1 days of the sale"_s.arg(value));
                co_return;
            }
            // Refused: the box shows what the store still holds.
            if (!box)
                co_return;
            const std::optional<int> held = co_await storeCall(box, Providers::returns().operatorReturnDays());
            if (held && box)
                box->setValue(*held);
        }(this, days, days->value()));
    });
}

void SettingsDialog::addWeighedPatternRow()
{
    // The in-store codes a scale or the label printer makes for goods sold by weight or price.
    auto *row = new QWidget(card());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new IconLabel(Icons::icon("scale"_icon, 22, &ThemeColors::onSurfaceVariant), 22, row));
    auto *pattern = new QLineEdit(row);
    auto *label = new QLabel(u"Weighed codes"_s, row);
    label->setBuddy(pattern);
    label->setStyleSheet(u"font-size: 10.5pt;"_s);
    layout->addWidget(label, 1);
    pattern->setObjectName(u"weighedPatternField"_s);
    pattern->setAccessibleName(u"Weighed codes"_s);
    pattern->setPlaceholderText(QString::fromUtf16(DefaultWeighedPattern));
    const QString help = u"Leading digits, I for the item's code, W for the weight in grams or P for the price in "
                         "paise, C for the check digit: 12 or 13 places. Empty for none."_s;
    pattern->setToolTip(help);
    pattern->setAccessibleDescription(help);
    pattern->setFixedWidth(150);
    pattern->setText(Providers::catalog().weighedPattern());
    layout->addWidget(pattern);
    body()->addWidget(row);
    connect(pattern, &QLineEdit::editingFinished, this, [this, pattern] {
        const QString text = pattern->text().trimmed();
        if (text == Providers::catalog().weighedPattern())
            return;
        if (const QString error = WeighedPattern::error(text); !error.isEmpty()) {
            showMessage(this, error);
            return;
        }
        detach(this, [](QPointer<SettingsDialog> self, QString value) -> QCoro::Task<> {
            if (co_await storeCall(self, Providers::catalog().setWeighedPattern(value)) && self)
                showMessage(self, value.isEmpty() ? u"No weighed codes are read"_s
                                                  : u"Weighed codes read as %1"_s.arg(value));
        }(this, text));
    });
}

void SettingsDialog::addCounterRow()
{
    // A setting of this machine, not of the shop's data: each counter names itself.
    auto *row = new QWidget(card());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new IconLabel(Icons::icon("point_of_sale"_icon, 22, &ThemeColors::onSurfaceVariant), 22, row));
    auto *name = new QLineEdit(row);
    auto *label = new QLabel(u"Counter name"_s, row);
    label->setBuddy(name);
    label->setStyleSheet(u"font-size: 10.5pt;"_s);
    layout->addWidget(label, 1);
    name->setObjectName(u"counterNameField"_s);
    name->setAccessibleName(u"Counter name"_s);
    const QString help = u"The name this machine's sales, returns, payments, cash in and out and day closes are "
                         "kept under; each counter closes its own drawer."_s;
    name->setToolTip(help);
    name->setAccessibleDescription(help);
    name->setMaxLength(30);
    name->setFixedWidth(150);
    name->setText(Providers::dayClose().counter());
    layout->addWidget(name);
    body()->addWidget(row);
    connect(name, &QLineEdit::editingFinished, this, [this, name] {
        const QString text = name->text().trimmed();
        if (text == Providers::dayClose().counter())
            return;
        if (const QString error = counterNameError(text); !error.isEmpty()) {
            showMessage(this, error);
            name->setText(Providers::dayClose().counter());
            return;
        }
        try {
            Providers::dayClose().setCounter(text);
            showMessage(this, u"This machine sells as %1"_s.arg(text));
        } catch (const StoreError &e) {
            showMessage(this, e.message());
            name->setText(Providers::dayClose().counter());
        }
    });
}

void SettingsDialog::refresh()
{
    const AuthProvider &auth = Providers::auth();
    const bool dark = auth.themeMode() == ThemeMode::Dark;
    {
        const QSignalBlocker blockDark(darkMode_);
        const QSignalBlocker blockStock(zeroStock_);
        darkMode_->setChecked(dark);
        zeroStock_->setChecked(auth.showZeroStockItems());
    }
    setStyleSheet(u"QFrame#settingsDivider { color: %1; }"_s.arg(AppTheme::current().outlineVariant.name()));
    darkModeIcon_->setIcon(
        Icons::icon(dark ? "light_mode"_icon : "dark_mode"_icon, 22, &ThemeColors::onSurfaceVariant));
    update();
}
