#pragma once

#include "models/item.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>

#include <optional>

class BusyButton;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class TextField;

// Adds a catalog item, or edits one. Name and margin are editable by admins only.
class ItemFormDialog final : public CardDialog
{
    Q_OBJECT

public:
    ItemFormDialog(QWidget *context, std::optional<Item> item = std::nullopt);

    // The unit that will be saved (a stored unit outside the choices stays until one is picked).
    QString unit() const { return unit_; }

private:
    bool validate();
    QCoro::Task<> save();
    QCoro::Task<> makeCode();
    QCoro::Task<> addCode();
    QCoro::Task<> removeCode();
    void showCodes();

    std::optional<Item> item_;
    QString unit_;
    TextField *name_;
    QPlainTextEdit *description_;
    QComboBox *unitBox_;
    TextField *margin_;
    TextField *code_;
    TextField *leadDays_;
    TextField *coverDays_;
    QComboBox *priceMode_;
    TextField *fixedPrice_;
    TextField *mrp_;
    TextField *hsn_;
    QComboBox *gstRate_;
    QCheckBox *includesGst_;
    QListWidget *codes_ = nullptr;
    TextField *newCode_ = nullptr;
    TextField *packQty_ = nullptr;
    BusyButton *saveButton_;
};
