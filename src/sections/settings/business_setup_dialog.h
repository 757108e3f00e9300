#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>

#include <optional>

class BusyButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class TextField;

// Edits the shop's own details: name, phone, e-mail, address, the signatory and the logo; its
// GST registration, GSTIN, state and defaults; and how much an operator may give off.
class BusinessSetupDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit BusinessSetupDialog(QWidget *context);

    bool isLoading() const { return loading_; }
    // The path "Pick Logo" chose (tests set it directly).
    void setLogoPath(const QString &path);

signals:
    void loaded();

private:
    QCoro::Task<> load();
    QCoro::Task<> save();
    void pickLogo();
    bool validate();
    void followRegistration();

    bool loading_ = true;
    QStackedWidget *stack_;
    TextField *name_;
    TextField *phone_;
    TextField *email_;
    QPlainTextEdit *address_;
    QLabel *addressError_;
    QComboBox *signatory_;
    QLabel *signatoryError_;
    QLabel *logo_;
    std::optional<QString> logoPath_;
    QComboBox *registration_;
    TextField *gstin_;
    QComboBox *state_;
    QCheckBox *pricesIncludeGst_;
    QCheckBox *roundToRupee_;
    TextField *discountLimit_;
    BusyButton *save_;
};
