// Labels: a thousand different items' labels on A4 sheets of 65, each with its own name, price
// and barcode (none shares the layout or the bars of another), as the item master prints them.

#include "bench.h"

#include "models/barcode.h"
#include "models/label.h"
#include "services/label_pdf.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QList<LabelRecord> thousandLabels()
{
    QList<LabelRecord> labels;
    for (int i = 1; i <= 1000; ++i) {
        LabelRecord label;
        label.name = i % 3 == 0 ? u"तूर दाल %1 किलो पैक"_s.arg(i) : u"Basmati Rice Premium Pack %1"_s.arg(i);
        label.unit = u"kg"_s;
        label.code = i % 5 == 0 ? u"SHOP-%1"_s.arg(i) : inStoreCode(i);
        label.pricePaise = 4500 + i;
        if (i % 2 == 0)
            label.mrpPaise = 5000 + i;
        if (i % 4 == 0)
            label.useBy = u"2027-03-12"_s;
        labels.append(label);
    }
    return labels;
}

const bool labels = addBench({"labels_1000_a4_65", 2000, [] {
                                  static const QList<LabelRecord> records = thousandLabels();
                                  const QByteArray pdf = LabelPdf::build(records, labelLayout(u"a4-65"_s), 0, 300);
                                  if (!pdf.startsWith("%PDF")) {
                                      std::fprintf(stderr, "labels: no PDF was made\n");
                                      std::exit(1);
                                  }
                              }});

} // namespace
