#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>

class BusyButton;
class QComboBox;
class QLabel;

// GST of a month for a regular GST registration: the GSTR-1 files as CSV written into a folder
// the user chooses, and the tax summary for the monthly payment, saved or printed. A shop that
// is not a regular registration is told so and offered neither.
class GstReturnsDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit GstReturnsDialog(QWidget *context);

    QDate month() const;
    // Writes the month's files into `folder` without asking for one (the folder dialog's answer).
    QCoro::Task<> exportTo(QString folder);

protected:
    bool closingBlocked() const override;

private:
    void redraw();
    QCoro::Task<> load();
    QCoro::Task<> exportFiles();
    QCoro::Task<> saveSummary();
    QCoro::Task<> printSummary();

    bool loaded_ = false;
    bool regular_ = false;
    QComboBox *month_;
    QLabel *status_;
    BusyButton *export_;
    BusyButton *save_;
    BusyButton *print_;
};

// The months offered, newest first: the current one and the 23 before it.
QList<QDate> gstMonthsOffered(const QDate &today);
