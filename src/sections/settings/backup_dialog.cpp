#include "sections/settings/backup_dialog.h"

#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/store_call.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

QString lastBackupText(const std::optional<QDateTime> &at)
{
    if (!at)
        return u"No backup yet"_s;
    return QLocale().toString(*at, u"dd MMM yyyy, HH:mm"_s);
}

namespace {
constexpr qint64 BytesPerGb = 1'000'000'000;

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}
} // namespace

QString backupUsageText(const BackupUsage &usage, qint64 sizeLimit)
{
    QString text =
        usage.dailyCopies == 0
            ? u"No daily copy yet; daily copies are kept within %1."_s.arg(sizeText(sizeLimit))
            : u"%1 %2 of the %3 they are kept within."_s.arg(
                  usage.dailyCopies == 1 ? u"1 daily copy uses"_s : u"%1 daily copies use"_s.arg(usage.dailyCopies),
                  sizeText(usage.dailyBytes), sizeText(sizeLimit));
    if (usage.otherCopies > 0)
        text += u" %1 from Back Up Now or before a restore %2 %3 more; they are never deleted."_s.arg(
            usage.otherCopies == 1 ? u"1 copy"_s : u"%1 copies"_s.arg(usage.otherCopies),
            usage.otherCopies == 1 ? u"takes"_s : u"take"_s, sizeText(usage.otherBytes));
    return text;
}

BackupDialog::BackupDialog(QWidget *context)
    : CardDialog(context, u"Backups"_s, 420)
    , context_(context)
    , last_(new QLabel(card()))
    , folder_(new QLabel(card()))
    , usage_(new QLabel(card()))
    , sizeLimit_(new QSpinBox(card()))
    , error_(new QLabel(card()))
    , changeFolder_(new QPushButton(u"Change Folder…"_s, card()))
    , backUp_(new BusyButton(u"Back Up Now"_s, card()))
{
    setObjectName(u"backupDialog"_s);
    auto caption = [this](const QString &text) {
        auto *label = new QLabel(text, card());
        label->setProperty("role", u"caption"_s);
        return label;
    };

    body()->addWidget(caption(u"Last backup"_s));
    last_->setObjectName(u"lastBackupLabel"_s);
    last_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(last_);

    body()->addSpacing(8);
    body()->addWidget(caption(u"Backup folder"_s));
    folder_->setObjectName(u"backupFolderLabel"_s);
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(folder_);
    auto *folderRow = new QHBoxLayout;
    changeFolder_->setObjectName(u"changeBackupFolderButton"_s);
    changeFolder_->setAutoDefault(false);
    folderRow->addWidget(changeFolder_);
    folderRow->addStretch();
    body()->addLayout(folderRow);

    auto *note = new QLabel(u"A copy is also made on the first start of each day; the newest %1 are kept, "
                            "within the size below (the newest is kept whatever its size)."_s.arg(KeptDailyBackups),
                            card());
    note->setWordWrap(true);
    note->setProperty("role", u"caption"_s);
    body()->addWidget(note);

    body()->addSpacing(8);
    auto *limitCaption = caption(u"Keep daily copies within"_s);
    body()->addWidget(limitCaption);
    sizeLimit_->setObjectName(u"backupSizeLimitField"_s);
    sizeLimit_->setRange(1, 100000);
    sizeLimit_->setSuffix(u" GB"_s);
    sizeLimit_->setAccessibleName(u"Keep daily copies within, in GB"_s);
    limitCaption->setBuddy(sizeLimit_);
    sizeLimit_->installEventFilter(this);
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(sizeLimit_);
    limitRow->addStretch();
    body()->addLayout(limitRow);
    usage_->setObjectName(u"backupUsageLabel"_s);
    usage_->setWordWrap(true);
    usage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body()->addWidget(usage_);

    error_->setObjectName(u"backupError"_s);
    error_->setWordWrap(true);
    error_->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Red.name()));
    error_->hide();
    body()->addWidget(error_);

    const auto &user = Providers::auth().currentUser();
    if (user && user->isSuperAdmin()) {
        body()->addSpacing(8);
        body()->addWidget(caption(u"Restore"_s));
        auto *restoreNote = new QLabel(u"Replaces all data with a backup. A copy of the data as it is now is kept "
                                       "in the backup folder first."_s,
                                       card());
        restoreNote->setWordWrap(true);
        body()->addWidget(restoreNote);
        restore_ = new QPushButton(u"Restore from Backup…"_s, card());
        restore_->setObjectName(u"restoreBackupButton"_s);
        restore_->setAutoDefault(false);
        auto *restoreRow = new QHBoxLayout;
        restoreRow->addWidget(restore_);
        restoreRow->addStretch();
        body()->addLayout(restoreRow);
        connect(restore_, &QPushButton::clicked, this, [this] { detach(this, chooseAndRestore()); });

        // What shows while a restore runs: it may take a while on a store of many years.
        progress_ = new QWidget(card());
        progress_->setObjectName(u"restoreProgress"_s);
        auto *progressRow = new QHBoxLayout(progress_);
        progressRow->setContentsMargins(0, 4, 0, 0);
        progressRow->setSpacing(10);
        progressRow->addWidget(new Spinner(progress_, 20));
        auto *progressText = new QLabel(u"Restoring the backup… This can take a minute on a large store; "
                                        "the window stays open until it is done."_s,
                                        progress_);
        progressText->setObjectName(u"restoreProgressText"_s);
        progressText->setWordWrap(true);
        progressRow->addWidget(progressText, 1);
        progress_->setAccessibleName(progressText->text());
        progress_->hide();
        body()->addWidget(progress_);
    }

    close_ = addTextAction(u"Close"_s);
    close_->setObjectName(u"backupCloseButton"_s);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    backUp_->setObjectName(u"backUpNowButton"_s);
    backUp_->setFilled(true);
    addAction(backUp_);
    backUp_->setDefault(true);

    // Enter presses the focused button: the dialog opens on its main one.
    backUp_->setFocus();
    connect(backUp_, &QPushButton::clicked, this, [this] { detach(this, backUpNow()); });
    connect(changeFolder_, &QPushButton::clicked, this, [this] { detach(this, changeFolder()); });
    connect(sizeLimit_, &QSpinBox::editingFinished, this, [this] { detach(this, applySizeLimit()); });
    connect(&Providers::backup(), &BackupProvider::changed, this, &BackupDialog::refresh);
    refresh();
    detach(this, Providers::backup().load());
}

void BackupDialog::refresh()
{
    const BackupProvider &backups = Providers::backup();
    last_->setText(lastBackupText(backups.lastBackupAt()));
    const bool overdue = backups.isLoaded() && backups.isOverdue();
    last_->setStyleSheet(overdue ? u"color: %1; font-weight: 600;"_s.arg(StatusColors::Orange.name()) : QString());
    last_->setAccessibleName(u"Last backup: "_s + last_->text());
    folder_->setText(QDir::toNativeSeparators(backups.folder()));
    folder_->setAccessibleName(u"Backup folder: "_s + folder_->text());
    usage_->setText(backups.isLoaded() ? backupUsageText(backups.usage(), backups.sizeLimit()) : QString());
    usage_->setAccessibleName(usage_->text());
    if (!sizeLimit_->hasFocus())
        sizeLimit_->setValue(int(std::clamp<qint64>((backups.sizeLimit() + BytesPerGb / 2) / BytesPerGb, 1, 100000)));
}

std::function<void(const QString &)> BackupDialog::errorLine()
{
    return [self = QPointer<BackupDialog>(this)](const QString &text) {
        if (!self)
            return;
        self->error_->setText(text);
        self->error_->show();
    };
}

QCoro::Task<> BackupDialog::applySizeLimit()
{
    const qint64 bytes = qint64(sizeLimit_->value()) * BytesPerGb;
    if (bytes == Providers::backup().sizeLimit())
        co_return;
    error_->hide();
    co_await storeCall(this, Providers::backup().setSizeLimit(bytes), errorLine());
}

QCoro::Task<> BackupDialog::backUpNow()
{
    if (backUp_->isBusy())
        co_return;
    QPointer<BackupDialog> self(this);
    backUp_->setBusy(true);
    error_->hide();
    const auto showError = errorLine();
    auto call = Providers::backup().backUpNow();
    const std::optional<QString> path = co_await storeCall(this, std::move(call), showError);
    if (!self)
        co_return;
    backUp_->setBusy(false);
    if (path)
        showMessage(this, u"Backup saved to %1"_s.arg(QDir::toNativeSeparators(*path)), 6000);
}

QCoro::Task<> BackupDialog::changeFolder()
{
    QPointer<BackupDialog> self(this);
    const QString chosen = QFileDialog::getExistingDirectory(this, u"Backup Folder"_s, Providers::backup().folder());
    if (!self || chosen.isEmpty())
        co_return;
    error_->hide();
    const auto showError = errorLine();
    co_await storeCall(this, Providers::backup().setFolder(chosen), showError);
}

QCoro::Task<> BackupDialog::chooseAndRestore()
{
    QPointer<BackupDialog> self(this);
    const QString path = QFileDialog::getOpenFileName(this, u"Restore from Backup"_s, Providers::backup().folder(),
                                                      u"Quorvel backups (*.db);;All files (*)"_s);
    if (!self || path.isEmpty())
        co_return;
    co_await restoreFrom(path);
}

QCoro::Task<> BackupDialog::restoreFrom(QString path)
{
    QPointer<BackupDialog> self(this);
    error_->hide();
    const auto showError = errorLine();
    const std::optional<BackupCheck> checked =
        co_await storeCall(this, Providers::backup().checkBackup(path), showError);
    if (!self || !checked)
        co_return;
    if (!checked->ok()) {
        showError(u"This file cannot be restored. "_s + checked->error);
        co_return;
    }
    const bool confirmed = co_await showConfirmDialog(
        this, u"Restore Backup"_s,
        u"All data will be replaced by the backup \"%1\". The data as it is now is first saved in the backup "
        "folder. Everyone is signed out."_s.arg(QFileInfo(path).fileName()),
        u"Restore"_s);
    if (!self || !confirmed)
        co_return;
    // The shell, and this dialog with it, go away when the restore signs out: the message goes
    // to the window, which stays.
    QPointer<QWidget> window = context_ ? context_->window() : nullptr;
    setRestoring(true);
    // A restore that went through but whose lists could not all be read again has signed out
    // too: its message goes to the window with the sign-in screen.
    auto showRestoreError = [self, window, showError](const QString &text) {
        if (Providers::auth().currentUser()) {
            showError(text);
            return;
        }
        if (self) {
            self->setRestoring(false);
            self->accept();
        }
        if (window)
            showMessage(window, text, 8000);
    };
    const std::optional<QString> safetyCopy =
        co_await storeCall(this, Providers::backup().restore(path), showRestoreError);
    if (self)
        setRestoring(false);
    if (!safetyCopy)
        co_return;
    // Signed out: this dialog has nothing left to act on, and it would hide the sign-in screen.
    if (self)
        self->accept();
    if (window)
        showMessage(window,
                    u"Backup restored. The data as it was is kept in %1"_s.arg(QDir::toNativeSeparators(*safetyCopy)),
                    8000);
}

void BackupDialog::setRestoring(bool restoring)
{
    if (restoring_ == restoring)
        return;
    restoring_ = restoring;
    for (QWidget *control : std::initializer_list<QWidget *>{restore_, backUp_, changeFolder_, close_})
        if (control)
            control->setEnabled(!restoring);
    if (progress_) {
        progress_->setVisible(restoring);
        // Disabled buttons leave nothing with the keyboard; the progress line is read out.
        if (restoring) {
            progress_->setFocusPolicy(Qt::StrongFocus);
            progress_->setFocus();
        } else {
            progress_->setFocusPolicy(Qt::NoFocus);
        }
    }
    // The windows the dialog was opened over must not close under a restore either. They are
    // its parents (the shell that opened it may be gone once the restore has signed out).
    for (QWidget *window = parentWidget(); window; window = window->parentWidget()) {
        window = window->window();
        if (restoring)
            window->installEventFilter(this);
        else
            window->removeEventFilter(this);
    }
}

bool BackupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (restoring_ && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    // Enter in the size field keeps the size; it does not also press Back Up Now.
    if (watched == sizeLimit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sizeLimit_->interpretText();
            detach(this, applySizeLimit());
            return true;
        }
    }
    return CardDialog::eventFilter(watched, event);
}
