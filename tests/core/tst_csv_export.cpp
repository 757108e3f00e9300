/*
 * Checks the CSV export from a single cell up to a finished file: csvText turns a value into text,
 * csvBytes turns a table into bytes, and writeCsvFile puts a table, or rows made on the way, on
 * disk. Two tests read the output back through splitCsvRecords, so writer and reader have to agree
 * on quoting. The file tests also pass a progress callback whose false return cancels the export,
 * and then look at what is left in the folder. Each of them uses its own temporary directory.
 */
#include "utils/csv_export.h"
#include "utils/csv_utils.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the function ending in _data first and then runs the test of the same name
    // once for each row it added.
    void cellText_data();
    void cellText();
    void roundTrip();
    void modelSnapshot();
    void failuresLeaveNoFile();
    void moneyText_data();
    void moneyText();
    void rowsMadeWhileWriting();
};

void TestCsvExport::cellText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole number") << QVariant(1500.0) << u"1500"_s;
    QTest::newRow("no grouping, dot") << QVariant(1234567.5) << u"1234567.5"_s;
    // In binary this sum is 0.30000000000000004, so printing every digit would show the noise.
    QTest::newRow("binary noise hidden") << QVariant(0.1 + 0.2) << u"0.3"_s;
    QTest::newRow("negative") << QVariant(-42.25) << u"-42.25"_s;
    // A negative zero keeps its sign bit, which plain number formatting would print as -0.
    QTest::newRow("negative zero") << QVariant(-0.0) << u"0"_s;
    QTest::newRow("large stays plain") << QVariant(1e17) << u"100000000000000000"_s;
    QTest::newRow("integer") << QVariant(qint64(73000)) << u"73000"_s;
    QTest::newRow("date") << QVariant(QDate(2025, 3, 4)) << u"2025-03-04"_s;
    QTest::newRow("date text") << QVariant(u"2025-03-04"_s) << u"2025-03-04"_s;
    QTest::newRow("text") << QVariant(u"₹ Tea"_s) << u"₹ Tea"_s;
    QTest::newRow("null") << QVariant() << QString();
    // Texts a spreadsheet would run as a formula are written as text; numbers stay numbers.
    QTest::newRow("formula") << QVariant(u"=HYPERLINK(\"http://x\")"_s) << u"'=HYPERLINK(\"http://x\")"_s;
    // A leading apostrophe is put before the text and nothing else in it changes.
    QTest::newRow("plus") << QVariant(u"+1+cmd|' /C calc'!A0"_s) << u"'+1+cmd|' /C calc'!A0"_s;
    QTest::newRow("minus") << QVariant(u"-2+3"_s) << u"'-2+3"_s;
    QTest::newRow("at") << QVariant(u"@SUM(A1)"_s) << u"'@SUM(A1)"_s;
    QTest::newRow("tab") << QVariant(u"\t=1"_s) << u"'\t=1"_s;
    QTest::newRow("carriage return") << QVariant(u"\r=1"_s) << u"'\r=1"_s;
    QTest::newRow("sign inside") << QVariant(u"Tea = Chai"_s) << u"Tea = Chai"_s;
    // This text starts with a minus like the formula "-2+3", but it reads as a number with
    // grouping, so it gets no apostrophe.
    QTest::newRow("negative number as text") << QVariant(u"-1,234.50"_s) << u"-1,234.50"_s;
    QTest::newRow("negative number") << QVariant(-3.0) << u"-3"_s;
}

void TestCsvExport::cellText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(csvText(value), text);
}

// What is written reads back equal through the project's own reader, whatever the names hold.
void TestCsvExport::roundTrip()
{
    // Commas, quotes and line breaks must be quoted to survive; the padded and the empty name show
    // that nothing is trimmed or dropped.
    const QStringList awkward{u"Plain"_s,
                              u"Tomato, Fresh"_s,
                              u"5\" pipe"_s,
                              u"\"quoted\""_s,
                              u"two\nlines"_s,
                              u"crlf\r\ninside"_s,
                              u"₹ rupee sign"_s,
                              u" padded "_s,
                              QString()};
    CsvTable table{{u"Name"_s, u"Qty"_s, u"Date"_s}, {}};
    for (const QString &name : awkward)
        table.rows.append({name, 2.5, QDate(2025, 1, 31)});

    const QByteArray bytes = csvBytes(table);
    // These three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\"Tomato, Fresh\""));
    // A quote inside a field is doubled and the field wrapped in quotes: 5" pipe becomes "5""
    // pipe".
    QVERIFY(bytes.contains("\"5\"\" pipe\""));

    const QList<QStringList> records = splitCsvRecords(QString::fromUtf8(bytes));
    // One record more than the names, for the headers. A line break that was not quoted would
    // split a name and raise this number.
    QCOMPARE(records.size(), awkward.size() + 1);
    // Also shows that the byte order mark does not end up as part of the first header.
    QCOMPARE(records.first(), table.headers);
    for (qsizetype i = 0; i < awkward.size(); ++i)
        QCOMPARE(records.at(i + 1), (QStringList{awkward.at(i), u"2.5"_s, u"2025-01-31"_s}));

    // The same bytes through a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"items.csv"_s);
    const CsvWriteResult result = writeCsvFile(path, table);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The reported count leaves out the header line: 9 rows here, though the file holds 10
    // records.
    QCOMPARE(result.rows, awkward.size());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// The export value of a cell where the model gives one, else its display text; skipped
// columns left out; headers from the model.
void TestCsvExport::modelSnapshot()
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({u"Item"_s, u"Total"_s, u"Actions"_s});
    model.setData(model.index(0, 0), u"Rice"_s);
    model.setData(model.index(0, 1), u"₹1,234.50"_s);
    // Stored under its own role, so the display text set on the line before stays as it is.
    model.setData(model.index(0, 1), 1234.5, CsvValueRole);
    model.setData(model.index(1, 0), u"Dal"_s);
    model.setData(model.index(1, 1), u"₹0.00"_s);
    model.setData(model.index(1, 1), 0.0, CsvValueRole);

    // Columns are counted from zero, so 2 leaves out "Actions".
    const CsvTable table = csvTableFromModel(model, {2});
    QCOMPARE(table.headers, (QStringList{u"Item"_s, u"Total"_s}));
    QCOMPARE(table.rows.size(), 2);
    QCOMPARE(csvText(table.rows.at(0).at(0)), u"Rice"_s);
    QCOMPARE(csvText(table.rows.at(0).at(1)), u"1234.5"_s);
    // An export value of zero is still a value, so the cell must not fall back to its display
    // text.
    QCOMPARE(csvText(table.rows.at(1).at(1)), u"0"_s);
}

// An unwritable folder and a cancel report it and leave no file under the final name; a file
// already there is left as it was.
void TestCsvExport::failuresLeaveNoFile()
{
    QTemporaryDir dir;
    CsvTable table{{u"N"_s}, {}};
    // Enough rows for the progress callback to be called at least twice, which the cancel below
    // depends on.
    for (int i = 0; i < 10000; ++i)
        table.rows.append({i});

    const QString missing = dir.filePath(u"no-such-folder/out.csv"_s);
    CsvWriteResult result = writeCsvFile(missing, table);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(!QFile::exists(missing));

    const QString existing = dir.filePath(u"out.csv"_s);
    {
        // The inner scope closes the file, so "old" is on disk before the export starts.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    int reports = 0;
    // The first report returns true (1 < 2) and the second false (2 < 2). The count stays at 2, so
    // the callback is not called again after it has refused.
    result = writeCsvFile(existing, table, [&](qsizetype) { return ++reports < 2; });
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok);
    QCOMPARE(reports, 2);
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
    // No partly written file may remain beside the old one either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"out.csv"_s});
}


void TestCsvExport::moneyText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("four decimals rounded") << 5833.0575 << u"5833.06"_s;
    QTest::newRow("whole amount keeps its decimals") << 1500.0 << u"1500.00"_s;
    QTest::newRow("no grouping") << 1234567.5 << u"1234567.50"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u"0.30"_s;
    QTest::newRow("loss") << -42.256 << u"-42.26"_s;
    // Rounding gives a negative zero here, and its sign is dropped so that no loss is shown.
    QTest::newRow("tiny loss is no loss") << -0.001 << u"0.00"_s;
}

// Money is written as it is shown, with two decimals, whatever the multiplication left.
void TestCsvExport::moneyText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // csvMoney is what fixes the two decimals: 1500.0 gives 1500.00 here, while the bare number
    // gives 1500 in cellText.
    QCOMPARE(csvText(csvMoney(amount)), text);
}

// Rows made one by one where the file is written: all of them in order, the count reported,
// and a cancel stops the making too.
void TestCsvExport::rowsMadeWhileWriting()
{
    QTemporaryDir dir;
    int made = 0;
    // Holds the headers, the number of rows and a function that makes them. That function hands
    // each row to the sink and must stop as soon as the sink returns false.
    const CsvRows rows{{u"N"_s, u"Amount"_s}, 5000, [&made](const auto &sink) {
                           for (int i = 0; i < 5000; ++i) {
                               ++made;
                               if (!sink({i, csvMoney(i * 1.25)}))
                                   return;
                           }
                       }};
    const QString path = dir.filePath(u"rows.csv"_s);
    CsvWriteResult result = writeCsvFile(path, rows);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.rows, 5000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> records = splitCsvRecords(QString::fromUtf8(file.readAll()));
    QCOMPARE(records.size(), 5001);
    QCOMPARE(records.at(1), (QStringList{u"0"_s, u"0.00"_s}));
    // Record 0 is the header, so record 5000 is the row for i = 4999, and 4999 * 1.25 = 6248.75.
    QCOMPARE(records.at(5000), (QStringList{u"4999"_s, u"6248.75"_s}));

    // The same rows are used again, which runs the making function a second time; the counter it
    // refers to has to start from zero.
    made = 0;
    result = writeCsvFile(dir.filePath(u"cancelled.csv"_s), rows, [](qsizetype) { return false; });
    QVERIFY(result.cancelled);
    // The callback refuses at its first report, so that report must come before all the rows are
    // made.
    QVERIFY(made < 5000);
    QVERIFY(!QFile::exists(dir.filePath(u"cancelled.csv"_s)));
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
