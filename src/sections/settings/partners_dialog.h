#pragma once

#include "models/partner.h"
#include "widgets/card_dialog.h"

#include <QSet>

#include <optional>

class BusyButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextField;

// The profit-share partners with their shares and the total allocated; adds, edits and
// removes partners.
class PartnersDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit PartnersDialog(QWidget *context);

private:
    void redraw();
    QCoro::Task<> openForm(std::optional<Partner> partner);
    QCoro::Task<> remove(Partner partner);
    // Focuses the row now at that place (the last when fewer remain), or "Add Partner".
    void focusRow(int row);

    QLabel *empty_;
    QScrollArea *scroll_;
    QVBoxLayout *list_;
    QWidget *totalRow_;
    QLabel *total_;
    QLabel *totalWarning_;
};

// The form of one partner. The share may not lift the active partners' total above 100 %;
// the form waits for the store and shows a refused save in its error line.
class PartnerFormDialog final : public CardDialog
{
    Q_OBJECT

public:
    // `otherNames`: lower-cased names of the other active partners; `otherTotal`: the sum of
    // their shares.
    PartnerFormDialog(QWidget *context, std::optional<Partner> partner, QSet<QString> otherNames, double otherTotal);

    TextField *nameField() const { return name_; }
    TextField *shareField() const { return share_; }
    bool validate();

private:
    QCoro::Task<> save();
    double available() const { return 100.0 - otherTotal_; }

    std::optional<Partner> partner_;
    QSet<QString> otherNames_;
    double otherTotal_;
    TextField *name_;
    TextField *share_;
    QLabel *formError_;
    BusyButton *saveButton_;
};
