#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QList>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// One line handed to the conversion: an item and the quantity to buy.
struct ConvertLineInput
{
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    double quantity = 0.0;
};

// Buys approved demand: one open lot per line, with the buyer label as supplier, and marks
// the demand entries converted, all in one store transaction.
class ConvertToPurchaseDialog final : public CardDialog
{
    Q_OBJECT

public:
    ConvertToPurchaseDialog(QWidget *context, const QString &buyerLabel, const QList<ConvertLineInput> &lines,
                            const QList<qint64> &entryIds);

    bool isLoading() const { return loading_; }
    QLineEdit *quantityField(int line) const { return lines_.at(line).quantity; }
    QLineEdit *priceField(int line) const { return lines_.at(line).price; }

private:
    struct EditableLine
    {
        ConvertLineInput input;
        QLineEdit *quantity = nullptr;
        QLineEdit *price = nullptr;
    };

    void buildBuyerRow();
    QWidget *buildLinesPage(const QList<ConvertLineInput> &lines);
    QScrollArea *buildLineList(const QList<ConvertLineInput> &lines);
    void buildActions();
    QCoro::Task<> loadPrices();
    QCoro::Task<> convert();
    void setConverting(bool converting);

    QString buyerLabel_;
    QList<qint64> entryIds_;
    QList<EditableLine> lines_;
    QStackedWidget *stack_;
    QPushButton *cancel_;
    BusyButton *convertButton_;
    bool loading_ = true;
};
