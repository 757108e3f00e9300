#include "services/catalog_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/csv_utils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>

#include <memory>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCsvParser : public QObject
{
    Q_OBJECT

private slots:
    void splitLine_data();
    void splitLine();
    void parse_data();
    void parse();
    void decode_data();
    void decode();
    void randomLinesNeverHang();
    void parseReportsProgressAndStops();
    void importCountsAddedAndSkipped();
    void codesReadAndChecked();
    void itemCodeRules_data();
    void itemCodeRules();
    void failedImportKeepsNothing_data();
    void failedImportKeepsNothing();
};

void TestCsvParser::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("plain") << u"a,b,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("no comma") << u"Apple"_s << QStringList{u"Apple"_s};
    QTest::newRow("trailing comma gives empty field") << u"Apple,"_s << QStringList{u"Apple"_s, u""_s};
    QTest::newRow("blanks kept") << u" a , b "_s << QStringList{u" a "_s, u" b "_s};
    QTest::newRow("quoted comma") << u"\"Tomato, Fresh\",red,kg,5"_s
                                  << QStringList{u"Tomato, Fresh"_s, u"red"_s, u"kg"_s, u"5"_s};
    QTest::newRow("doubled quote inside quotes") << u"\"5\"\" pipe\",x"_s << QStringList{u"5\" pipe"_s, u"x"_s};
    QTest::newRow("lone quote switches quoting") << u"ab\"c,d"_s << QStringList{u"abc,d"_s};
    QTest::newRow("quote opens mid-field") << u"ab\"c,d\"e,f"_s << QStringList{u"abc,de"_s, u"f"_s};
    QTest::newRow("empty quoted field") << u"\"\",x"_s << QStringList{u""_s, u"x"_s};
    QTest::newRow("doubled quote outside quotes") << u"a\"\"b,c"_s << QStringList{u"ab"_s, u"c"_s};
    QTest::newRow("empty line") << u""_s << QStringList{u""_s};
}

void TestCsvParser::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(splitCsvLine(line), fields);
}

namespace {
// One parsed row as "row|name|description|unit|margin|warning".
QStringList describe(const QList<CsvItemRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << u"%1|%2|%3|%4|%5|%6"_s.arg(r.rowNumber).arg(r.name, r.description, r.unit).arg(r.margin).arg(r.warning);
    return out;
}
const QString UnitWarning = u"— defaulted to Nos. Valid: Nos, kg, lt, g, ml, pack, box, dozen, pair, set"_s;
} // namespace

void TestCsvParser::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("header then one line is row 2")
        << u"name,description,unit,profit_margin\nRice,Basmati,kg,12.5\n"_s << QStringList{u"2|Rice|Basmati|kg|12.5|"_s};
    QTest::newRow("header with byte-order mark and blanks") << u"\uFEFF  Name,desc\nRice,x\n"_s
                                                            << QStringList{u"2|Rice|x|Nos|0|"_s};
    QTest::newRow("first line starting with name is a header") << u"Nameplate, brass\nBolt,steel\n"_s
                                                               << QStringList{u"2|Bolt|steel|Nos|0|"_s};
    QTest::newRow("only the first line can be a header") << u"Rice,a\nname,b\n"_s
                                                         << QStringList{u"1|Rice|a|Nos|0|"_s, u"2|name|b|Nos|0|"_s};
    QTest::newRow("CR LF, LF and lone CR; blank lines get no number")
        << u"A,1\r\n\r\n   \nB,2\rC,3\n"_s << QStringList{u"1|A|1|Nos|0|"_s, u"2|B|2|Nos|0|"_s, u"3|C|3|Nos|0|"_s};
    QTest::newRow("fewer than two fields dropped but numbered") << u"Apple\nApple,\n"_s
                                                                << QStringList{u"2|Apple||Nos|0|"_s};
    QTest::newRow("extra fields ignored") << u"Salt,fine,kg,5,extra,more\n"_s << QStringList{u"1|Salt|fine|kg|5|"_s};
    QTest::newRow("quoted name with comma, trimmed") << u"\" Tomato, Fresh \",red,kg,5\n"_s
                                                     << QStringList{u"1|Tomato, Fresh|red|kg|5|"_s};
    QTest::newRow("unit is case-sensitive") << u"Sugar,white,KG,3\n"_s
                                            << QStringList{u"1|Sugar|white|Nos|3|Unknown unit \"KG\" "_s + UnitWarning};
    QTest::newRow("empty unit field warns") << u"Sugar,white,,3\n"_s
                                            << QStringList{u"1|Sugar|white|Nos|3|Unknown unit \"\" "_s + UnitWarning};
    QTest::newRow("empty name") << u" ,desc,kg\n"_s << QStringList{u"1||desc|kg|0|Item name is empty"_s};
    QTest::newRow("empty name wins over unknown unit") << u",desc,tray\n"_s
                                                       << QStringList{u"1||desc|Nos|0|Item name is empty"_s};
    // The item form's rule for every row: a number from 0 to 10,000, empty for 0.
    QTest::newRow("margin by the form's rule")
        << u"A,x,g,-50\nB,x,g,12%\nC,x,g,nan\nD,x,g, 7.5 \nE,x,g,1e308\nF,x,g,\nG,x,g,10000\n"_s
        << QStringList{u"1|A|x|g|-50|Margin \"-50\": Enter a valid positive number — row skipped"_s,
                       u"2|B|x|g|0|Margin \"12%\": Enter a valid positive number — row skipped"_s,
                       u"3|C|x|g|0|Margin \"nan\": Enter a valid positive number — row skipped"_s,
                       u"4|D|x|g|7.5|"_s,
                       u"5|E|x|g|1e+308|Margin \"1e308\": At most 10,000% — row skipped"_s,
                       u"6|F|x|g|0|"_s,
                       u"7|G|x|g|10000|"_s};
    QTest::newRow("only blank lines") << u"\n  \r\n\r"_s << QStringList{};
    QTest::newRow("only a header") << u"name,description,unit,profit_margin"_s << QStringList{};
}

void TestCsvParser::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QCOMPARE(describe(parseCsv(text)), rows);
}

void TestCsvParser::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBFname,x\nCaf\xC3\xA9,y") << u"name,x\nCafé,y"_s
                                    << QString();
    QTest::newRow("empty") << QByteArray() << QString() << u"The file is empty."_s;
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x00", 6) << QString() << u"The file is not a text file."_s;
    QTest::newRow("latin-1") << QByteArray("Caf\xE9,y\n") << QString()
                             << u"The file is not UTF-8 text. Save it as CSV (UTF-8) and pick it again."_s;
    QTest::newRow("too large") << QByteArray(MaxCsvFileBytes + 1, 'a') << QString()
                               << u"The file is too large to import (more than 10 MB)."_s;
}

void TestCsvParser::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const CsvText result = decodeCsvBytes(bytes);
    QCOMPARE(result.error, error);
    QCOMPARE(result.text, text);
}

void TestCsvParser::randomLinesNeverHang()
{
    // Seeded: quotes, commas, line ends, blanks and stray bytes in every mix.
    QRandomGenerator rng(20261215);
    const QByteArray alphabet("\"\",,,\r\n\n ab12.kg-\xC3\xA9\xFF\xFE\t");
    QByteArray bytes;
    for (int line = 0; line < 4000; ++line) {
        const int len = rng.bounded(40);
        for (int i = 0; i < len; ++i)
            bytes += alphabet.at(rng.bounded(alphabet.size()));
        bytes += '\n';
    }
    QElapsedTimer timer;
    timer.start();
    const CsvText decoded = decodeCsvBytes(bytes);
    QVERIFY(!decoded.error.isEmpty()); // the stray bytes are not UTF-8
    const QList<CsvItemRow> rows = parseCsv(QString::fromUtf8(bytes));
    QVERIFY(timer.elapsed() < 2000);
    int previous = 0;
    for (const auto &row : rows) {
        QVERIFY(row.rowNumber > previous);
        previous = row.rowNumber;
        QVERIFY(itemUnits().contains(row.unit));
        QCOMPARE(row.name, row.name.trimmed());
        QCOMPARE(row.warning.isEmpty(), !row.name.isEmpty() && row.warning.isEmpty());
    }
}

void TestCsvParser::parseReportsProgressAndStops()
{
    QString text = u"name,description\r\n"_s;
    for (int i = 1; i <= 5000; ++i)
        text += u"Item %1,x\r\n"_s.arg(i);
    QList<qsizetype> scanned;
    QList<qsizetype> rowCounts;
    const QList<CsvItemRow> rows = parseCsv(text, [&](qsizetype at, qsizetype read) {
        scanned << at;
        rowCounts << read;
        return true;
    });
    QCOMPARE(rows.size(), 5000);
    QCOMPARE(rows.last().rowNumber, 5001);
    QVERIFY(scanned.size() >= 2);
    QVERIFY(std::is_sorted(scanned.cbegin(), scanned.cend()));
    QCOMPARE(scanned.last(), text.size());
    QCOMPARE(rowCounts.last(), 5000);
    QVERIFY(rowCounts.first() > 0 && rowCounts.first() < 5000);

    int calls = 0;
    QVERIFY(parseCsv(text, [&](qsizetype, qsizetype) { return ++calls < 1; }).isEmpty());
    QCOMPARE(calls, 1);

    // A whole file read on a worker thread, and the reason one cannot be read.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"items.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    QFuture<CsvFile> read = readCsvFile(path);
    read.waitForFinished();
    QCOMPARE(read.result().rows.size(), 5000);
    QVERIFY(read.result().error.isEmpty());
    read = readCsvFile(dir.filePath(u"missing.csv"_s));
    read.waitForFinished();
    QVERIFY(read.result().error.startsWith(u"The file could not be read: "_s));
    QVERIFY(read.result().rows.isEmpty());
}

void TestCsvParser::importCountsAddedAndSkipped()
{
    TempStore store;
    store.open();
    TempStore::sync([] {
        // A removed item keeps its name taken.
        StockFixture::item(u"Chalk"_s, u"box"_s, 0.0, /*active=*/false);
        StockFixture::item(u"Rice"_s);
    });
    const QList<CsvItemRow> rows =
        parseCsv(u"name,description,unit,profit_margin\nRice,dup,kg,1\nSalt,fine,kg,2\nChalk,again,box,0\n"
                 "Salt,second,g,3\n,empty,g,1\nPepper,black,g,4\n"_s);
    QList<NewItem> items;
    for (const auto &r : rows)
        if (!r.skipped)
            items.append({r.name, r.description, r.unit, r.margin, r.code});
    QCOMPARE(items.size(), 5);
    // Rows that did not come through the parser meet the same margin rule at the store.
    items.append({u"Mace"_s, u"x"_s, u"g"_s, -50.0, {}});
    items.append({u"Nutmeg"_s, u"x"_s, u"g"_s, 1e308, {}});
    QList<int> progress;
    const ImportResult result = TempStore::sync([&] {
        return CatalogService::instance().importItems(items, [&](int done) { progress.append(done); });
    });
    QCOMPARE(result.added, 2);
    QCOMPARE(result.skipped, 5);
    QCOMPARE(progress.last(), 7);
    const auto names = TempStore::sync([] {
        QStringList out;
        for (const Item &i : CatalogService::instance().getItems())
            out << i.name + u'/' + i.unit;
        return out;
    });
    QCOMPARE(names, (QStringList{u"Pepper/g"_s, u"Rice/Nos"_s, u"Salt/kg"_s}));
}

// A "code" column named by the header; a malformed code, or one an earlier row has, skips
// its row with the reason; a code another item has in the store skips it at the import.
void TestCsvParser::codesReadAndChecked()
{
    const QList<CsvItemRow> rows =
        parseCsv(u"name,description,unit,profit_margin,code\nRice,x,kg,1,8901-A\nSalt,x,kg,1,8901-a\n"
                 "Oil,x,kg,1,\nDal,x,kg,1,bad code\nTea,x,kg,1,TEA-1\nSoap,x,kg,1,SOAP\n"_s);
    QStringList seen;
    for (const CsvItemRow &r : rows)
        seen << u"%1|%2|%3|%4"_s.arg(r.name, r.code, r.skipped ? u"skip"_s : u"keep"_s, r.warning);
    QCOMPARE(seen, (QStringList{u"Rice|8901-A|keep|"_s,
                                u"Salt|8901-a|skip|Code \"8901-a\" is also on row 2 — row skipped"_s,
                                u"Oil||keep|"_s,
                                u"Dal|bad code|skip|Code \"bad code\": A code has only letters, digits and - — row skipped"_s,
                                u"Tea|TEA-1|keep|"_s, u"Soap|SOAP|keep|"_s}));
    // Without a header naming it there is no code.
    QCOMPARE(parseCsv(u"Rice,x,kg,1,8901\n"_s).first().code, QString());

    TempStore store;
    store.open();
    TempStore::sync([] { CatalogService::instance().createItem({u"Old Tea"_s, {}, u"Nos"_s, 0, u"tea-1"_s, {}, {}}); });
    QList<NewItem> items;
    for (const CsvItemRow &r : rows)
        if (!r.skipped)
            items.append({r.name, r.description, r.unit, r.margin, r.code});
    const ImportResult result = TempStore::sync([&] { return CatalogService::instance().importItems(items); });
    QCOMPARE(result.added, 3);
    QCOMPARE(result.skipped, 1);
}

void TestCsvParser::itemCodeRules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("digits") << u" 8901234567890 "_s << QString();
    QTest::newRow("letters and dash") << u"RICE-5KG"_s << QString();
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("32 characters") << QString(32, u'7') << QString();
    QTest::newRow("33 characters") << QString(33, u'7') << u"A code has at most 32 characters"_s;
    QTest::newRow("blank inside") << u"RICE 5"_s << u"A code has only letters, digits and -"_s;
    QTest::newRow("not ASCII") << u"चाय"_s << u"A code has only letters, digits and -"_s;
    QTest::newRow("another item's, other case") << u"tea-1"_s << u"The code tea-1 is already used by Tea"_s;
}

// The store refuses what the form refuses, whoever calls it; an item keeps its own code.
void TestCsvParser::itemCodeRules()
{
    QFETCH(QString, code);
    QFETCH(QString, error);
    TempStore store;
    store.open();
    const QString failure = TempStore::sync([code] {
        auto &catalog = CatalogService::instance();
        const Item tea = catalog.createItem({u"Tea"_s, {}, u"Nos"_s, 0, u"TEA-1"_s, {}, {}});
        catalog.updateItem(tea.id, {u"Tea"_s, {}, u"Nos"_s, 0, u"TEA-1"_s, {}, {}});
        try {
            const Item rice = catalog.createItem({u"Rice"_s, {}, u"Nos"_s, 0, code, {}, {}});
            if (rice.code != code.trimmed())
                return u"stored as \"%1\""_s.arg(rice.code);
        } catch (const StoreError &e) {
            return e.message();
        }
        return QString();
    });
    QCOMPARE(failure, error);
}

// Only a name already taken skips a row; a store that fills up or stays locked ends the import
// with nothing kept and SQLite's reason.
void TestCsvParser::failedImportKeepsNothing_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("store fills up part-way") << u"full"_s << u"full"_s;
    QTest::newRow("store locked by another writer") << u"busy"_s << u"locked"_s;
}

void TestCsvParser::failedImportKeepsNothing()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    TempStore store;
    store.open();
    TempStore::sync([] { StockFixture::item(u"Rice"_s); });
    QList<NewItem> items;
    const QString description = QString(400, u'x');
    for (int i = 0; i < 400; ++i)
        items.append({u"Item %1"_s.arg(i), description, u"Nos"_s, 5, {}});
    items.insert(10, {u"Rice"_s, {}, u"Nos"_s, 5, {}}); // a duplicate before the failure is skipped

    std::unique_ptr<SQLite::Database> writer;
    if (cause == u"full"_s) {
        TempStore::sync([] {
            const int pages = TempStore::db().scalar(u"PRAGMA page_count"_s).toInt();
            TempStore::db().execute(u"PRAGMA max_page_count = "_s + QString::number(pages + 8));
        });
    } else {
        // Another connection's open write keeps the import from writing (a writer no longer
        // does: the store keeps a write-ahead log).
        writer = std::make_unique<SQLite::Database>(store.path().toStdString(), SQLite::OPEN_READWRITE);
        writer->exec("BEGIN IMMEDIATE");
    }
    QString failure;
    try {
        TempStore::sync([&] { return CatalogService::instance().importItems(items); });
    } catch (const StoreError &e) {
        failure = e.message();
    }
    if (writer) {
        writer->exec("ROLLBACK");
        writer.reset();
    }
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    TempStore::sync([] { TempStore::db().execute(u"PRAGMA max_page_count = 1073741823"_s); });
    const auto names = TempStore::sync([] {
        QStringList out;
        for (const Item &i : CatalogService::instance().getItems())
            out << i.name;
        return out;
    });
    QCOMPARE(names, QStringList{u"Rice"_s});
    // The store takes the next write as usual: no transaction was left open or half-committed.
    TempStore::sync([] { StockFixture::item(u"Salt"_s); });
    QCOMPARE(TempStore::sync([] { return CatalogService::instance().getItems().size(); }), 2);
}

QTEST_MAIN(TestCsvParser)
#include "tst_csv_parser.moc"
