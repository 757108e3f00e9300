#pragma once

#include <QList>
#include <QString>

#include <optional>

// One label as printed: nothing here is read from the store by the document.
struct LabelRecord
{
    QString name;
    QString unit;
    QString code;                     // the barcode; EAN-13 or UPC-A when it has their form, else Code 128
    std::optional<qint64> pricePaise; // the selling price of one unit
    std::optional<qint64> mrpPaise;
    QString useBy; // "yyyy-MM-dd" of the lot's expiry; empty for none
};

// Labels of one item wanted: `count` of them, with the expiry of `lotId` when given.
struct LabelRequest
{
    qint64 itemId = 0;
    int count = 1;
    std::optional<qint64> lotId;
};

// A paper of labels: an A4 sheet of stickers in a grid, or a roll with one label a page.
// Every length in millimetres.
struct LabelLayout
{
    QString key;  // kept in the settings
    QString name; // as offered
    double pageWidth = 210.0;
    double pageHeight = 297.0;
    int columns = 1;
    int rows = 1;
    double labelWidth = 0.0;
    double labelHeight = 0.0;
    double left = 0.0; // from the page's edge to the first column
    double top = 0.0;  // from the page's edge to the first row
    double columnGap = 0.0;
    double rowGap = 0.0;
    bool roll = false;
    int defaultDpi = 300; // the resolution of the printer it is usually fed to

    int perPage() const { return columns * rows; }
    // The label at `position` (0 is the top left, then along the row) of a page, in millimetres.
    double labelLeft(int position) const { return left + (position % columns) * (labelWidth + columnGap); }
    double labelTop(int position) const { return top + (position / columns) * (labelHeight + rowGap); }
};

// The papers offered: A4 sheets of 65, 48, 40, 24 and 12, and rolls of 50 × 25 mm and 38 × 25 mm.
const QList<LabelLayout> &labelLayouts();
const LabelLayout &labelLayout(const QString &key); // the first when the key is unknown

// The resolutions a label may be laid out for: its bars are then whole dots of that printer.
const QList<int> &labelPrinterDpis();
