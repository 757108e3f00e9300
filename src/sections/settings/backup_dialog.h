#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>

#include <functional>

#include "models/backup_check.h"

class BusyButton;
class QLabel;
class QPushButton;
class QSpinBox;

// Backups for admins: when the last was taken, where they go, "Back Up Now"; for the super
// admin also the restore of one.
class BackupDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit BackupDialog(QWidget *context);

    BusyButton *backUpButton() const { return backUp_; }
    QPushButton *restoreButton() const { return restore_; }

    // The restore of a chosen file: checked, confirmed, then carried out (tests pass the file).
    QCoro::Task<> restoreFrom(QString path);
    bool isRestoring() const { return restoring_; }
    QPushButton *closeButton() const { return close_; }

protected:
    // A restore cannot be stopped half-way: until it ends, neither this dialog nor the window
    // closes.
    bool closingBlocked() const override { return restoring_; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows a refusal on the dialog's error line while the dialog is still shown.
    std::function<void(const QString &)> errorLine();
    void refresh();
    void setRestoring(bool restoring);
    QCoro::Task<> backUpNow();
    QCoro::Task<> changeFolder();
    QCoro::Task<> applySizeLimit();
    QCoro::Task<> chooseAndRestore();

    QWidget *context_;
    QLabel *last_;
    QLabel *folder_;
    QLabel *usage_;
    QSpinBox *sizeLimit_;
    QLabel *error_;
    QPushButton *changeFolder_;
    BusyButton *backUp_;
    QPushButton *restore_ = nullptr;
    QPushButton *close_ = nullptr;
    QWidget *progress_ = nullptr;
    bool restoring_ = false;
};

// "04 Mar 2025, 14:05", or "No backup yet".
QString lastBackupText(const std::optional<QDateTime> &at);
// "5 daily copies use 1.20 GB of the 2.00 GB they are kept within.", with the other copies
// after it when there are any; "No daily copy yet; …" before the first.
QString backupUsageText(const BackupUsage &usage, qint64 sizeLimit);
