#include "widgets/label_print_dialog.h"

#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "widgets/busy_button.h"
#include "widgets/document_progress.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *caption(const QString &text, QWidget *parent, QWidget *buddy)
{
    return captionLabel(text, parent, buddy);
}

} // namespace

LabelPrintDialog::LabelPrintDialog(QWidget *context, const QList<LabelLine> &lines)
    : CardDialog(context, u"Print Labels"_s, 460)
    , lines_(lines)
    , table_(new QTableWidget(int(lines.size()), 2))
    , paper_(new QComboBox)
    , first_(new QSpinBox)
    , dpi_(new QComboBox)
    , previewButton_(new BusyButton(u"Preview"_s))
{
    setObjectName(u"labelPrintDialog"_s);

    // The few items chosen, each with its count: a widget a row is enough here.
    table_->setObjectName(u"labelCountsTable"_s);
    table_->setAccessibleName(u"Labels to print"_s);
    table_->setHorizontalHeaderLabels({u"Item"_s, u"Labels"_s});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setMaximumHeight(220);
    for (int row = 0; row < lines_.size(); ++row) {
        const LabelLine &line = lines_.at(row);
        const QString text = line.code.isEmpty() ? line.name + u" (no code)"_s : line.name;
        table_->setItem(row, 0, new QTableWidgetItem(text));
        auto *count = new QSpinBox;
        count->setRange(0, 10000);
        count->setValue(line.count);
        count->setAccessibleName(u"Labels of %1"_s.arg(line.name));
        table_->setCellWidget(row, 1, count);
    }
    body()->addWidget(table_);

    paper_->setObjectName(u"labelPaperField"_s);
    paper_->setAccessibleName(u"Paper"_s);
    for (const LabelLayout &layout : labelLayouts())
        paper_->addItem(layout.name, layout.key);
    body()->addWidget(caption(u"Paper"_s, card(), paper_));
    body()->addWidget(paper_);

    auto *row = new QHBoxLayout;
    auto *firstColumn = new QVBoxLayout;
    first_->setObjectName(u"firstLabelField"_s);
    first_->setAccessibleName(u"First label on the sheet"_s);
    first_->setToolTip(u"On a part-used sheet: the place of the first free label, counted along the rows"_s);
    firstColumn->addWidget(caption(u"First label on the sheet"_s, card(), first_));
    firstColumn->addWidget(first_);
    row->addLayout(firstColumn, 1);
    auto *dpiColumn = new QVBoxLayout;
    dpi_->setObjectName(u"labelDpiField"_s);
    dpi_->setAccessibleName(u"Printer resolution"_s);
    for (int dpi : labelPrinterDpis())
        dpi_->addItem(u"%1 dpi"_s.arg(dpi), dpi);
    dpiColumn->addWidget(caption(u"Printer resolution"_s, card(), dpi_));
    dpiColumn->addWidget(dpi_);
    row->addLayout(dpiColumn, 1);
    body()->addLayout(row);

    connect(paper_, &QComboBox::currentIndexChanged, this, &LabelPrintDialog::paperChosen);
    paperChosen();

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    previewButton_->setObjectName(u"labelPreviewButton"_s);
    previewButton_->setFilled(true);
    previewButton_->setAutoDefault(false);
    addAction(previewButton_);
    addSubmitShortcut(this, previewButton_);
    connect(previewButton_, &QPushButton::clicked, this, [this] { detach(this, preview()); });
}

void LabelPrintDialog::paperChosen()
{
    const LabelLayout &layout = labelLayout(layoutKey());
    first_->setRange(1, layout.perPage());
    first_->setValue(1);
    // A roll has no used places; each label is a page of its own.
    first_->setEnabled(!layout.roll);
    dpi_->setCurrentIndex(std::max(0, dpi_->findData(layout.defaultDpi)));
}

QList<LabelRequest> LabelPrintDialog::requests() const
{
    QList<LabelRequest> requests;
    for (int row = 0; row < lines_.size(); ++row) {
        const auto *count = qobject_cast<QSpinBox *>(table_->cellWidget(row, 1));
        const LabelLine &line = lines_.at(row);
        if (count && count->value() > 0 && !line.code.isEmpty())
            requests.append({line.itemId, count->value(), line.lotId});
    }
    return requests;
}

QString LabelPrintDialog::layoutKey() const
{
    return paper_->currentData().toString();
}

int LabelPrintDialog::firstPosition() const
{
    return first_->isEnabled() ? first_->value() - 1 : 0;
}

int LabelPrintDialog::dpi() const
{
    return dpi_->currentData().toInt();
}

QCoro::Task<> LabelPrintDialog::preview()
{
    if (previewButton_->isBusy())
        co_return;
    const QList<LabelRequest> wanted = requests();
    if (wanted.isEmpty()) {
        showMessage(this, u"No label to print: the items need a code and a count"_s);
        co_return;
    }
    QPointer<LabelPrintDialog> self(this);
    previewButton_->setBusy(true);
    auto building =
        awaitDocument(this, u"Labels"_s, Providers::catalog().buildLabels(wanted, layoutKey(), firstPosition(), dpi()));
    const auto pdf = co_await building;
    if (!self)
        co_return;
    previewButton_->setBusy(false);
    if (!pdf)
        co_return;
    QWidget *context = parentWidget() ? parentWidget() : this;
    auto *dialog =
        new PdfPreviewDialog(context, u"Labels"_s, u"Labels"_s, PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf);
    dialog->setObjectName(u"labelPreview"_s);
    const QSize room = window()->size() - QSize(40 + 48, 40 + 48);
    dialog->setCardSize(std::max(480, room.width()), std::max(360, room.height()));
    dialog->setPdf(*pdf);
    accept();
    dialog->open();
}
