#include "models/buyer.h"
#include "models/demand_log.h"
#include "sections/customers/buyer_table_model.h"
#include "sections/demand/demand_section.h"
#include "utils/csv_export.h"
#include "utils/csv_utils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The records of a file written from the rows, header first.
QList<QStringList> written(const CsvRows &rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    const CsvWriteResult result = writeCsvFile(path, rows);
    if (!result.ok)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitCsvRecords(QString::fromUtf8(file.readAll()));
}
} // namespace

// The files of the lists that had no Export CSV: the demand log and the buyers.
class TstListExports : public QObject
{
    Q_OBJECT

private slots:
    // One row per entry in the log's order: the date as the store keeps it, the quantity as a
    // number with its unit beside it, the status in words.
    void demandLog()
    {
        DemandEntry open;
        open.id = 1;
        open.itemName = u"Basmati Rice"_s;
        open.itemUnit = u"Kg"_s;
        open.demandDate = u"2026-12-02"_s;
        open.quantity = 12.5;
        open.buyerName = u"FATIMA BOSE"_s;
        open.notes = u"by Friday, please"_s;
        open.recordedByName = u"Asha"_s;
        DemandEntry converted = open;
        converted.id = 2;
        converted.demandDate = u"2026-11-30"_s;
        converted.buyerName.clear();
        converted.notes.clear();
        converted.quantity = 3;
        converted.isApproved = true;
        converted.isConverted = true;
        const CsvRows rows = demandLogCsv(DemandLog::fromEntries({open, converted}));
        QCOMPARE(rows.count, 2);
        const QList<QStringList> records = written(rows);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0), (QStringList{u"Date"_s, u"Item"_s, u"Buyer"_s, u"Quantity"_s, u"Unit"_s,
                                             u"Recorded By"_s, u"Status"_s, u"Notes"_s}));
        QCOMPARE(records.at(1), (QStringList{u"2026-12-02"_s, u"Basmati Rice"_s, u"FATIMA BOSE"_s, u"12.5"_s, u"Kg"_s,
                                             u"Asha"_s, u"Unapproved"_s, u"by Friday, please"_s}));
        QCOMPARE(records.at(2), (QStringList{u"2026-11-30"_s, u"Basmati Rice"_s, QString(), u"3"_s, u"Kg"_s, u"Asha"_s,
                                             u"Converted"_s, QString()}));
    }

    // The buyers as stored: no dash for a missing phone, the address with its line breaks,
    // no column for the row actions.
    void buyers()
    {
        BuyerTableModel model;
        Buyer withAll;
        withAll.id = 1;
        withAll.name = u"NORTH CANTEEN"_s;
        withAll.phone = u"98400 12345"_s;
        withAll.address = u"12 Market Road\nChennai"_s;
        withAll.duesPaise = 123405;
        Buyer bare;
        bare.id = 2;
        bare.name = u"RAVI"_s;
        model.setBuyers({withAll, bare});
        const QList<QStringList> records = written(csvRowsOf(csvTableFromModel(model, {BuyerTableModel::Actions})));
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0), (QStringList{u"Name"_s, u"Phone"_s, u"Address"_s, u"Dues"_s}));
        QCOMPARE(records.at(1),
                 (QStringList{u"NORTH CANTEEN"_s, u"98400 12345"_s, u"12 Market Road\nChennai"_s, u"1234.05"_s}));
        QCOMPARE(records.at(2), (QStringList{u"RAVI"_s, QString(), QString(), u"0"_s}));
    }
};

QTEST_MAIN(TstListExports)
#include "tst_list_exports.moc"
