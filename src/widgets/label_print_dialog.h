#pragma once

#include "models/label.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class BusyButton;
class QComboBox;
class QSpinBox;
class QTableWidget;

// One line of labels to print: an item, how many, and the lot whose expiry they show.
struct LabelLine
{
    qint64 itemId = 0;
    QString name;
    QString code;
    int count = 1;
    std::optional<qint64> lotId;
};

// "Print Labels": the items with a count each, the paper (an A4 sheet or a roll), the first
// label of a part-used sheet and the printer's resolution; Preview builds the labels off the
// window's thread and shows them with Print and Save PDF.
class LabelPrintDialog final : public CardDialog
{
    Q_OBJECT

public:
    LabelPrintDialog(QWidget *context, const QList<LabelLine> &lines);

    QList<LabelRequest> requests() const;
    QString layoutKey() const;
    int firstPosition() const; // 0-based
    int dpi() const;

private:
    void paperChosen();
    QCoro::Task<> preview();

    QList<LabelLine> lines_;
    QTableWidget *table_;
    QComboBox *paper_;
    QSpinBox *first_;
    QComboBox *dpi_;
    BusyButton *previewButton_;
};
