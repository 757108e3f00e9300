#pragma once

#include "theme/icons.h"
#include "widgets/card_dialog.h"

class QAbstractButton;
class QLabel;

// Theme and out-of-stock switches for everyone who reaches it, and for admins the rows that
// open user management, the business profile, partners and the purge of old data, and the name
// of this machine's counter.
class SettingsDialog final : public CardDialog
{
    Q_OBJECT

public:
    SettingsDialog(QWidget *context, bool isAdmin);

    QAbstractButton *darkModeSwitch() const { return darkMode_; }
    QAbstractButton *zeroStockSwitch() const { return zeroStock_; }

private:
    void refresh();
    void addReceiptPaperRow();
    void addStockDaysRows();
    void addReturnDaysRow();
    void addWeighedPatternRow();
    void addCounterRow();
    QAbstractButton *addLinkRow(const QString &title, const QString &subtitle, IconName icon, const QString &name,
                    void (*opener)(QWidget *context));

    QWidget *context_;
    QAbstractButton *darkMode_;
    QAbstractButton *zeroStock_;
    IconLabel *darkModeIcon_;
    IconLabel *stockIcon_;
};
