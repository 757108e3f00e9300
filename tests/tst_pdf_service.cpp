// Every document is built from a small fixture, written to build/test-documents/ for a person to
// look at, and read back through poppler (pdftotext) and Qt PDF (page sizes and pixels).
#include "services/pdf_service.h"
#include "utils/date_utils.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Build = std::function<QByteArray()>;
using Counts = QMap<QString, int>;

QString writeDocument(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page as pdftotext -layout gives it.
QStringList pageTexts(const QString &path)
{
    QStringList pages = run(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Lines of text whose words are separated by single blanks (layout padding collapsed).
QStringList lines(const QString &text)
{
    QStringList out;
    static const QRegularExpression blanks(u"\\s{2,}"_s);
    for (const QString &line : text.split(u'\n'))
        out.append(line.trimmed().replace(blanks, u" "_s));
    return out;
}

QString lineWith(const QString &text, const QString &needle)
{
    for (const QString &line : lines(text)) {
        if (line.contains(needle))
            return line;
    }
    return {};
}

struct Word
{
    int page;
    QString text;
    QRectF box; // points, top-left origin
};

QList<Word> words(const QString &path)
{
    const QString html = run(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    static const QRegularExpression re(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<Word> out;
    int page = -1;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        out.append({page, m.captured(5),
                    QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

Word findWord(const QString &path, const QString &text, int occurrence = 0)
{
    for (const Word &w : words(path)) {
        if (w.text == text && occurrence-- == 0)
            return w;
    }
    qFatal("word %s not found in %s", qPrintable(text), qPrintable(path));
    return {};
}

constexpr double RenderScale = 5; // pixels per point

// A page as a person sees it: rendered pages are transparent, so lay them on white.
QImage renderPage(const QString &path, int page)
{
    QPdfDocument doc;
    doc.load(path);
    const QSizeF size = doc.pagePointSize(page) * RenderScale;
    const QImage rendered = doc.render(page, size.toSize());
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, rendered);
    return image;
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour of a word's strokes: the pixel of its box least like the cell's background.
QColor inkOf(const QImage &image, const Word &w, const QColor &background)
{
    QColor best = background;
    const QRect box((w.box.topLeft() * RenderScale).toPoint(), (w.box.bottomRight() * RenderScale).toPoint());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, background) > distance(best, background))
                best = c;
        }
    }
    return best;
}

// The background of the cell that holds a word: a point in the cell's padding left of it.
QColor backgroundOf(const QImage &image, const Word &w)
{
    const QPointF p(w.box.left() - 2.5, w.box.center().y());
    return image.pixelColor((p * RenderScale).toPoint());
}

#define QVERIFY_COLOR(actual, expected)                                                                                \
    QVERIFY2(distance(actual, expected) <= 30,                                                                         \
             qPrintable(u"colour %1, expected %2"_s.arg(QColor(actual).name(), QColor(expected).name())))

const QColor DarkGreen(0x2E, 0x7D, 0x32);
const QColor DarkRed(0xC6, 0x28, 0x28);
const QColor Red(0xF4, 0x43, 0x36);
const QColor Blue(0x21, 0x96, 0xF3);
const QColor Grey(0x9E, 0x9E, 0x9E);
const QColor DarkGrey(0x61, 0x61, 0x61);
const QColor LightGrey(0xE0, 0xE0, 0xE0);
const QColor PaleRed(0xFF, 0xEB, 0xEE);
const QColor PaleGreen(0xE8, 0xF5, 0xE9);

Business business()
{
    Business b;
    b.name = u"Green Grocers"_s;
    b.address = u"12 Market Road, Pune"_s;
    b.phone = u"98200 12345"_s;
    b.authorizedSignatoryId = 1;
    b.signatoryName = u"Meera Rao"_s;
    return b;
}

Sale sale(const QString &receipt, const QString &date, const QString &item, const QString &unit, double qty,
          double price, double cost, const QString &buyer = {}, const QString &transaction = {})
{
    Sale s;
    s.receiptNumber = receipt;
    s.transactionId = transaction.isNull() ? receipt : transaction;
    s.saleDate = date;
    s.itemName = item;
    s.itemUnit = unit;
    s.quantity = qty;
    s.salePricePerUnit = price;
    s.purchasePriceRef = cost;
    s.buyerName = buyer;
    return s;
}

QList<Sale> receiptLines(const QString &buyer)
{
    return {sale(u"DS-20250304-0001"_s, u"2025-03-04"_s, u"Basmati Rice"_s, u"kg"_s, 2.5, 40, 30, buyer),
            sale(u"DS-20250304-0001"_s, u"2025-03-04"_s, u"Soap Bar"_s, u"Nos"_s, 3, 25.5, 20, buyer)};
}

QList<Sale> salesLogLines()
{
    return {
        sale(u"DS-20250304-0001"_s, u"2025-03-04"_s, u"Rice"_s, u"kg"_s, 2, 50, 40, u"Asha Traders"_s),
        sale(u"DS-20250304-0001"_s, u"2025-03-04"_s, u"Dal"_s, u"kg"_s, 1, 100, 80, u"Asha Traders"_s),
        sale(u"DS-20250304-0001"_s, u"2025-03-04"_s, u"Salt"_s, u"Nos"_s, 4, 10, 8, u"Asha Traders"_s),
        sale(u"DS-20250304-0002"_s, u"2025-03-04"_s, u"Rice"_s, u"kg"_s, 1, 50, 40),
        // Sold before transactions existed: grouped by receipt number; sold below cost.
        sale(u"R-OLD-7"_s, u"2025-02-01"_s, u"Oil"_s, u"L"_s, 1, 90, 120, {}, u""_s),
        sale(u"R-OLD-7"_s, u"2025-02-01"_s, u"Oil"_s, u"L"_s, 1, 90, 120, {}, u""_s),
    };
}

InventoryEntry stock(const QString &name, const QString &unit, double bought, double sold, double price,
                     double damaged = 0, double returned = 0)
{
    InventoryEntry e;
    e.itemName = name;
    e.unit = unit;
    e.totalPurchased = bought;
    e.totalSold = sold;
    e.totalDamaged = damaged;
    e.totalReturned = returned;
    e.latestPurchasePrice = price;
    return e;
}

QList<InventoryEntry> stockRows()
{
    InventoryEntry rice = stock(u"Basmati Rice"_s, u"kg"_s, 100, 40.5, 50, 2, 3);
    rice.totalExpired = 4.5;
    return {rice, stock(u"Sugar"_s, u"kg"_s, 10, 10, 42), stock(u"Tea"_s, u"pkt"_s, 5, 7, 120)};
}

Purchase purchase(qint64 itemId, const QString &item, const QString &date, double qty, double price, double sold = 0)
{
    Purchase p;
    p.itemId = itemId;
    p.itemName = item;
    p.itemUnit = u"kg"_s;
    p.purchaseDate = date;
    p.quantity = qty;
    p.purchasePrice = price;
    p.soldQty = sold;
    return p;
}

QList<Purchase> purchases()
{
    return {purchase(1, u"rice"_s, u"2025-03-01"_s, 10, 40, 4), purchase(2, u"Wheat"_s, u"2025-03-01"_s, 20, 30),
            purchase(1, u"rice"_s, u"2025-03-01"_s, 5, 42), purchase(1, u"rice"_s, u"2025-03-05"_s, 8, 41)};
}

QList<DailyStat> dailyStats()
{
    return {{u"2025-03-01"_s, 1500, 1100, 12}, {u"2025-03-02"_s, 1000, 1200, 7.5}};
}

PnlItemRow pnl(const QString &name, double sold, double onHand, double loss, double saleValue, double lossValue,
               double cost)
{
    return {name, u"kg"_s, sold, onHand, loss, saleValue, lossValue, cost};
}

QList<PnlItemRow> pnlRows()
{
    return {pnl(u"Rice"_s, 10, 40, 1, 500, 40, 400), pnl(u"Tea"_s, 3, -2, 0, 300, 0, 360)};
}

DemandEntry demand(qint64 itemId, const QString &item, const QString &buyer, double qty, bool approved,
                   bool converted = false)
{
    DemandEntry e;
    e.itemId = itemId;
    e.itemName = item;
    e.itemUnit = u"kg"_s;
    e.buyerName = buyer;
    e.quantity = qty;
    e.isApproved = approved;
    e.isConverted = converted;
    return e;
}

QList<DemandEntry> demandEntries()
{
    QList<DemandEntry> entries;
    const QStringList names{u"Apple"_s, u"Banana"_s, u"Cherry"_s, u"Date"_s, u"Fig"_s,
                            u"Grape"_s, u"Guava"_s,  u"Kiwi"_s,   u"Mango"_s};
    // Item ids run against the names so that sorting by name matters.
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.append(demand(100 - i, names.at(i), u"Asha"_s, 2, true));
    entries.append(demand(100, u"Apple"_s, u"Asha"_s, 1.5, true)); // adds up with the first
    entries.append(demand(99, u"Banana"_s, u"Vikram"_s, 4, true));
    entries.append(demand(92, u"Mango"_s, u"Vikram"_s, 1, false)); // Vikram becomes unapproved
    entries.append(demand(98, u"Cherry"_s, QString(), 3, true));
    entries.append(demand(97, u"Date"_s, u"Converted Co"_s, 9, true, true)); // dropped
    return entries;
}

DemandVsSaleRow vs(const QString &buyer, const QString &item, double demanded, double sold)
{
    return {buyer, item, u"kg"_s, demanded, sold};
}

QList<DemandVsSaleRow> demandRows()
{
    return {vs(u"Asha"_s, u"Rice"_s, 5, 4.9995), vs(u"Asha"_s, u"Dal"_s, 5, 4.9), vs(u"Asha"_s, u"Salt"_s, 2, 0),
            vs(u"Vikram"_s, u"Tea"_s, 0, 2)};
}

QByteArray longSalesLog()
{
    QList<Sale> lines;
    for (int i = 1; i <= 120; ++i) {
        const QString receipt = u"DS-20250301-%1"_s.arg(i, 4, 10, QChar(u'0'));
        lines.append(sale(receipt, u"2025-03-01"_s, u"Rice"_s, u"kg"_s, 1, 50, 40, u"Buyer %1"_s.arg(i)));
    }
    return PdfService::instance().generateSalesLogReport(groupByTransaction(lines), business());
}

// A long report built with a progress callback.
using ProgressBuild = std::function<QByteArray(const PdfProgress &)>;

// n rows of each long report, each row its own (a date, an item or a buyer of its own).
constexpr int LongRows = 1000;

QString dayBefore(int days)
{
    return QDate(2025, 12, 31).addDays(-days).toString(Qt::ISODate);
}

// The whole text with each line's blanks collapsed.
QString collapsedText(const QString &text)
{
    return lines(text).join(u'\n');
}

} // namespace

class TestPdfService final : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void fontsAreEmbedded();
    void salesLogGroupsTransactions();
    void stockReportMarksOutOfStock();
    void purchaseSummaryGroupsByDateAndItem();
    void consolidatedDemandChunks();
    void demandStatusRows();
    void longReportHeaderOnFirstPageOnly();
    void longConsolidatedDemandKeepsCaptionsWithTables();
    void longReceiptKeepsEveryLineInBothCopies();
    void tableOfManyDistinctTexts();
    void progressOfLongReports_data();
    void progressOfLongReports();
    void colours_data();
    void colours();
    void rollReceipts_data();
    void rollReceipts();
};

// More distinct texts than the document keeps shaped: the table is drawn whole all the same.
void TestPdfService::tableOfManyDistinctTexts()
{
    QList<InventoryEntry> entries;
    for (int i = 0; i < 11000; ++i)
        entries.append(stock(u"Item %1"_s.arg(i + 1, 5, 10, QChar(u'0')), u"kg"_s, 20000 + i, 4, 2));
    const QStringList pageText = pageTexts(
        writeDocument(u"inventory-distinct"_s, PdfService::instance().generateInventoryReport(entries, business())));
    const QString all = lines(pageText.join(u'\n')).join(u'\n');
    QVERIFY(all.contains(u"Item 00001"_s));
    QVERIFY(all.contains(u"Item 11000"_s));
}

void TestPdfService::progressOfLongReports_data()
{
    QTest::addColumn<ProgressBuild>("build");
    QTest::addColumn<QStringList>("texts"); // each once in the document: rows from its end and start

    const PdfService &pdf = PdfService::instance();
    QList<Purchase> lots;
    QList<InventoryEntry> entries;
    QList<SaleTransaction> transactions;
    QList<DailyStat> days;
    QList<PnlItemRow> items;
    QList<DemandVsSaleRow> status;
    for (int i = 0; i < LongRows; ++i) {
        lots.append(purchase(1, u"rice"_s, dayBefore(i), 10, 4));
        const QString name = u"Item %1"_s.arg(i + 1, 4, 10, QChar(u'0'));
        entries.append(stock(name, u"kg"_s, 10, 4, 2));
        SaleTransaction t;
        t.receiptNumber = u"DS-20250301-%1"_s.arg(i + 1, 4, 10, QChar(u'0'));
        t.saleDate = u"2025-03-01"_s;
        t.total = 10;
        transactions.append(t);
        days.append({dayBefore(i), 10, 8, 1});
        items.append(pnl(name, 1, 2, 0, 10, 0, 8));
        status.append(vs(u"Buyer %1"_s.arg(i + 1), u"Rice"_s, 2, 1));
    }
    QList<DemandEntry> grid;
    for (int b = 1; b <= 60; ++b)
        for (int i = 1; i <= 40; ++i)
            grid.append(demand(i, u"Item %1"_s.arg(i, 2, 10, QChar(u'0')), u"Buyer %1"_s.arg(b), 1, true));

    QTest::newRow("purchases") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateConsolidatedPurchases(lots, business(), p);
    }) << QStringList{u"31 Dec 2025 rice kg 10 10 40.00"_s, u"TOTAL 10000 10000 40,000.00"_s, u"Total rows: 1,000"_s};
    QTest::newRow("inventory") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateInventoryReport(entries, business(), p);
    }) << QStringList{u"Item 0001 kg 10 0 4 0 0 6 12.00"_s, u"Item 1000 kg 10 0 4 0 0 6 12.00"_s};
    QTest::newRow("sales-log") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateSalesLogReport(transactions, business(), p);
    }) << QStringList{u"DS-20250301-0001"_s, u"DS-20250301-1000"_s, u"1,000 transactions"_s};
    QTest::newRow("pnl-date-wise") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateDashboardDateWise(days, business(), u"P&L"_s, p);
    }) << QStringList{u"31 Dec 2025 1 10.00 8.00 2.00"_s, u"TOTAL 1000 10,000.00 8,000.00 + 2,000.00"_s};
    QTest::newRow("pnl-item-wise") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateDashboardItemWise(items, business(), u"P&L"_s, p);
    }) << QStringList{u"1000 Item 1000 kg 1 2 0 10.00 0.00 8.00 2.00"_s};
    QTest::newRow("demand-status") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateDemandStatusReport(status, business(), u"March 2025"_s, p);
    }) << QStringList{u"Buyer 1000 Rice kg 2 1 1 Partial"_s, u"1,000 rows · 1,000 shortfalls"_s};
    QTest::newRow("consolidated-demand") << ProgressBuild([=, &pdf](const PdfProgress &p) {
        return pdf.generateConsolidatedDemandReport(grid, business(), p);
    }) << QStringList{u"Items 33–40 of 40"_s, u"60 buyers · 40 items"_s};
}

// A long report, laid out a batch or a chunk at a time, tells of each page as it begins and of
// the share done up to the whole, keeps every row once and its header once; answering false
// stops the build at once.
void TestPdfService::progressOfLongReports()
{
    QFETCH(ProgressBuild, build);
    QFETCH(QStringList, texts);

    QList<int> pages;
    QList<double> shares;
    const QByteArray bytes = build([&](int page, double done) {
        pages.append(page);
        shares.append(done);
        return true;
    });
    const QString name = u"long-"_s + QString::fromLatin1(QTest::currentDataTag());
    const QStringList pageText = pageTexts(writeDocument(name, bytes));
    QVERIFY(pageText.size() >= 5);
    QCOMPARE(pages.last(), pageText.size());
    for (qsizetype i = 1; i < pages.size(); ++i) {
        QVERIFY(pages.at(i) == pages.at(i - 1) || pages.at(i) == pages.at(i - 1) + 1);
        QVERIFY(shares.at(i) >= shares.at(i - 1));
    }
    QCOMPARE(shares.last(), 1.0);
    QVERIFY(shares.at(shares.size() / 2) > 0.2 && shares.at(shares.size() / 2) < 0.8);

    const QString all = lines(pageText.join(u'\n')).join(u'\n');
    for (const QString &text : texts)
        QVERIFY2(all.count(text) == 1, qPrintable(text));
    QVERIFY(pageText.first().contains(u"Generated: "_s));
    QCOMPARE(all.count(u"Generated: "_s), 1);

    int calls = 0;
    int callsAfterStop = 0;
    QVERIFY_THROWS_EXCEPTION(PdfCancelled, build([&](int page, double) {
                                 ++calls;
                                 if (page < 3)
                                     return true;
                                 ++callsAfterStop;
                                 return false;
                             }));
    QCOMPARE(callsAfterStop, 1);
    QVERIFY(calls < pages.size());
}

// For each document: pages, orientation, and texts that must appear (with how often) or not.
void TestPdfService::documents_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<Counts>("counts"); // occurrences in the whole text; 0 = absent

    const PdfService &pdf = PdfService::instance();
    const QString generated = u"Generated: "_s + formatDate(todayStr());
    QTest::newRow("receipt") << Build([&] { return pdf.generateReceipt(receiptLines(u"Asha Traders"_s), business()); })
                             << 1 << false
                             << Counts{{u"SHOP COPY"_s, 1},
                                       {u"RECEIPT"_s, 2},
                                       {u"CUSTOMER COPY"_s, 1},
                                       {u"Green Grocers"_s, 4},
                                       {u"12 Market Road, Pune"_s, 2},
                                       {u"Ph: 98200 12345"_s, 2},
                                       {u"DS-20250304-0001"_s, 2},
                                       {u"Date: 04 Mar 2025"_s, 2},
                                       {u"Buyer: Asha Traders"_s, 2},
                                       {u"2.50 kg"_s, 2},
                                       {u"3 Nos"_s, 2},
                                       {u"Basmati Rice 2.50 kg 40.00 100.00"_s, 2},
                                       {u"Soap Bar 3 Nos 25.50 76.50"_s, 2},
                                       {u"Total: 176.50"_s, 2},
                                       {u"Thank you for your purchase!"_s, 2},
                                       {u"For Green Grocers"_s, 2},
                                       {u"Meera Rao"_s, 2},
                                       {u"Authorized Signatory"_s, 2}};
    QTest::newRow("receipt-no-buyer-no-profile")
        << Build([&] { return pdf.generateReceipt(receiptLines({}), std::nullopt); }) << 1 << false
        << Counts{{u"SHOP COPY"_s, 1},
                  {u"CUSTOMER COPY"_s, 1},
                  {u"Buyer:"_s, 0},
                  {u"Quorvel"_s, 4},
                  {u"For Quorvel"_s, 2},
                  {u"Ph:"_s, 0},
                  {u"Authorized Signatory"_s, 2}};
    QTest::newRow("sales-log") << Build([&] { return pdf.generateSalesLogReport(groupByTransaction(salesLogLines()), business()); }) << 1
                               << false
                               << Counts{{u"SALES LOG"_s, 1},
                                         {generated, 1},
                                         {u"Receipt # Buyer Items Total Amount Profit"_s, 1},
                                         {u"3 transactions"_s, 1},
                                         {u"TOTAL 3 470.00 2.00"_s, 1}};
    QTest::newRow("sales-log-empty") << Build([&] {
        return pdf.generateSalesLogReport(groupByTransaction({}), std::nullopt);
    }) << 1 << false << Counts{{u"Quorvel"_s, 1}, {u"TOTAL 0 0.00 0.00"_s, 1}, {u"0 transactions"_s, 1}};
    QTest::newRow("inventory") << Build([&] { return pdf.generateInventoryReport(stockRows(), business()); }) << 1
                               << false
                               << Counts{{u"INVENTORY REPORT — As of "_s + formatDate(todayStr()), 1},
                                         // Purchased − damaged − sold − returned − expired = on hand.
                                         {u"Basmati Rice kg 100 2 40.50 3 4.50 50 2,500.00"_s, 1},
                                         {u"Sugar kg 10 0 10 0 0 0 0.00"_s, 1},
                                         {u"Tea pkt 5 0 7 0 0 -2 -240.00"_s, 1},
                                         {u"TOTAL 115 2 57.50 3 4.50 48 2,260.00"_s, 1}};
    QTest::newRow("suggested") << Build([&] {
        Suggestion rice{1, u"Rice"_s, u"kg"_s, 2.5, 10, 4, 46.5, 46.5, 40.0, 7, 14};
        Suggestion soap{2, u"Soap"_s, u"Nos"_s, 0, 0, 3, 3, 3, 25.0, 7, 14};
        return pdf.generateSuggestedPurchases({rice, soap}, business());
    }) << 1 << false
                               << Counts{{u"SUGGESTED PURCHASES — As of "_s + formatDate(todayStr()), 1},
                                         // Days left: 10 ÷ 2.5; none while nothing sells.
                                         {u"Rice 2.50 kg 10 kg 4 kg 4 46.50 kg 1,860.00"_s, 1},
                                         {u"Soap 0 Nos 0 Nos 3 Nos — 3 Nos 75.00"_s, 1},
                                         {u"TOTAL 1,935.00"_s, 1}};
    QTest::newRow("purchases") << Build([&] {
        return pdf.generateConsolidatedPurchases(purchases(), business());
    }) << 1 << false << Counts{{u"PURCHASE SUMMARY"_s, 1}, {u"TOTAL 43 39 1,538.00"_s, 1}, {u"Total rows: 3"_s, 1}};
    QTest::newRow("pnl-date-wise") << Build([&] {
        return pdf.generateDashboardDateWise(dailyStats(), business(), u"Monthly Summary — March 2025"_s);
    }) << 1 << false
                                   << Counts{{u"Monthly Summary — March 2025"_s, 1},
                                             {u"01 Mar 2025 12 1,500.00 1,100.00 400.00"_s, 1},
                                             {u"02 Mar 2025 7.50 1,000.00 1,200.00 200.00"_s, 1},
                                             {u"TOTAL 19.50 2,500.00 2,300.00 + 200.00"_s, 1}};
    QTest::newRow("pnl-date-wise-loss") << Build([&] {
        return pdf.generateDashboardDateWise(dailyStats().mid(1), std::nullopt, u"P&L — 02 Mar 2025"_s);
    }) << 1 << false << Counts{{u"TOTAL 7.50 1,000.00 1,200.00 - 200.00"_s, 1}, {u"Quorvel"_s, 1}};
    QTest::newRow("pnl-date-wise-empty") << Build([&] {
        return pdf.generateDashboardDateWise({}, business(), u"Daily P&L — 04 Mar 2025"_s);
    }) << 1 << false << Counts{{u"TOTAL 0 0.00 0.00 + 0.00"_s, 1}};
    QTest::newRow("pnl-item-wise") << Build([&] {
        return pdf.generateDashboardItemWise(pnlRows(), business(), u"Daily P&L — 04 Mar 2025"_s);
    }) << 1 << false
                                   << Counts{{u"Daily P&L — 04 Mar 2025"_s, 1},
                                             {u"1 Rice kg 10 40 1 500.00 40.00 400.00 60.00"_s, 1},
                                             {u"2 Tea kg 3 -2 0 300.00 0.00 360.00 60.00"_s, 1},
                                             {u"TOTAL 13 38 1 800.00 40.00 760.00 + 0.00"_s, 1}};
    // A Regular shop's sales without GST, the GST collected beside them.
    const auto regular = [] {
        Business b = business();
        b.gstRegistration = GstRegistration::Regular;
        return b;
    };
    QTest::newRow("pnl-date-wise-gst") << Build([&] {
        QList<DailyStat> days = dailyStats();
        days[0].gstCollected = 270;
        days[1].gstCollected = 180.5;
        return pdf.generateDashboardDateWise(days, regular(), u"Monthly Summary — March 2025"_s);
    }) << 1 << false
                                       << Counts{{u"GST collected"_s, 1},
                                                 {u"01 Mar 2025 12 1,500.00 270.00 1,100.00 400.00"_s, 1},
                                                 {u"TOTAL 19.50 2,500.00 450.50 2,300.00 + 200.00"_s, 1}};
    QTest::newRow("pnl-item-wise-gst") << Build([&] {
        QList<PnlItemRow> rows = pnlRows();
        rows[0].gstCollected = 90;
        rows[1].gstCollected = 54;
        return pdf.generateDashboardItemWise(rows, regular(), u"Daily P&L — 04 Mar 2025"_s);
    }) << 1 << false
                                       << Counts{{u"1 Rice kg 10 40 1 500.00 90.00 40.00 400.00 60.00"_s, 1},
                                                 {u"TOTAL 13 38 1 800.00 144.00 40.00 760.00 + 0.00"_s, 1}};
    QTest::newRow("consolidated-demand") << Build([&] {
        return pdf.generateConsolidatedDemandReport(demandEntries(), business());
    }) << 1 << true << Counts{{u"CONSOLIDATED DEMAND"_s, 1}, {u"Items 1–8 of 9"_s, 1}, {u"Items 9–9 of 9"_s, 1},
                              {u"(No Buyer)"_s, 2},          {u"Converted Co"_s, 0},   {u"Unapproved"_s, 2},
                              {u"3 buyers · 9 items"_s, 1}};
    QTest::newRow("consolidated-demand-converted-only") << Build([&] {
        return pdf.generateConsolidatedDemandReport({demand(1, u"Rice"_s, u"Asha"_s, 2, true, true)}, business());
    }) << 1 << true << Counts{{u"0 buyers · 0 items"_s, 1}, {u"Asha"_s, 0}, {u"TOTAL"_s, 0}};
    QTest::newRow("demand-status") << Build([&] {
        return pdf.generateDemandStatusReport(demandRows(), business(), u"01 Mar 2025 – 31 Mar 2025"_s);
    }) << 1 << false
                                   << Counts{{u"DEMAND STATUS — 01 Mar 2025 – 31 Mar 2025"_s, 1},
                                             {u"4 rows · 2 shortfalls"_s, 1},
                                             {u"Asha"_s, 1}};
}

void TestPdfService::documents()
{
    QFETCH(Build, build);
    QFETCH(int, pages);
    QFETCH(bool, landscape);
    QFETCH(Counts, counts);

    const QString path = writeDocument(QString::fromLatin1(QTest::currentDataTag()), build());
    QPdfDocument doc;
    QCOMPARE(doc.load(path), QPdfDocument::Error::None);
    QCOMPARE(doc.pageCount(), pages);
    const QSizeF a4 = landscape ? QSizeF(841.89, 595.28) : QSizeF(595.28, 841.89);
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF size = doc.pagePointSize(i);
        QVERIFY2(std::abs(size.width() - a4.width()) < 1 && std::abs(size.height() - a4.height()) < 1,
                 qPrintable(u"page %1 is %2 x %3"_s.arg(i).arg(size.width()).arg(size.height())));
    }
    const QString text = lines(pageTexts(path).join(u'\n')).join(u'\n');
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(text.count(it.key()) == it.value(),
                 qPrintable(u"\"%1\" found %2 times, expected %3 in:\n%4"_s.arg(it.key())
                                .arg(text.count(it.key()))
                                .arg(it.value())
                                .arg(text)));
}

void TestPdfService::fontsAreEmbedded()
{
    const QString path =
        writeDocument(u"fonts"_s, PdfService::instance().generateReceipt(receiptLines(u"A"_s), business()));
    const QStringList rows = run(u"pdffonts"_s, {path}).split(u'\n').mid(2);
    for (const QString &face : {u"NotoSans-Regular"_s, u"NotoSans-Bold"_s}) {
        bool embedded = false;
        for (const QString &row : rows) {
            const QStringList cols = row.simplified().split(u' ');
            // name type [encoding...] emb sub uni object ID
            if (!cols.isEmpty() && cols.first().endsWith(face) && cols.size() >= 5)
                embedded = embedded || cols.at(cols.size() - 5) == u"yes"_s;
        }
        QVERIFY2(embedded, qPrintable(face + u" not embedded:\n"_s + rows.join(u'\n')));
    }
}

void TestPdfService::salesLogGroupsTransactions()
{
    const QString path =
        writeDocument(u"sales-log-grouping"_s, PdfService::instance().generateSalesLogReport(groupByTransaction(salesLogLines()), business()));
    const QString text = pageTexts(path).join(u'\n');
    // Three lines of one transaction make one row of three items; newest date first.
    QCOMPARE(lineWith(text, u"DS-20250304-0001"_s), u"04 Mar 2025 DS-20250304-0001 Asha Traders 3 240.00 48.00"_s);
    QCOMPARE(lineWith(text, u"DS-20250304-0002"_s), u"04 Mar 2025 DS-20250304-0002 — 1 50.00 10.00"_s);
    // An empty transaction id groups by the receipt number; the loss shows without a sign.
    QCOMPARE(lineWith(text, u"R-OLD-7"_s), u"01 Feb 2025 R-OLD-7 — 2 180.00 60.00"_s);
    QVERIFY(text.indexOf(u"DS-20250304-0002"_s) < text.indexOf(u"R-OLD-7"_s));
}

void TestPdfService::stockReportMarksOutOfStock()
{
    const QString path =
        writeDocument(u"inventory-colours"_s, PdfService::instance().generateInventoryReport(stockRows(), business()));
    const QImage page = renderPage(path, 0);
    QVERIFY_COLOR(inkOf(page, findWord(path, u"Sugar"_s), Qt::white), Red);
    QVERIFY_COLOR(inkOf(page, findWord(path, u"-2"_s), Qt::white), Red);
    QVERIFY_COLOR(inkOf(page, findWord(path, u"50"_s), Qt::white), DarkGreen);
    QVERIFY_COLOR(inkOf(page, findWord(path, u"Basmati"_s), Qt::white), Qt::black);
}

void TestPdfService::purchaseSummaryGroupsByDateAndItem()
{
    const QString path = writeDocument(u"purchases-grouping"_s,
                                       PdfService::instance().generateConsolidatedPurchases(purchases(), business()));
    const QStringList rows = lines(pageTexts(path).join(u'\n')).filter(QRegularExpression(u"^\\d\\d \\w{3} \\d{4} "_s));
    // Newest date first; within a date capitals before small letters.
    QCOMPARE(rows, (QStringList{u"05 Mar 2025 rice kg 8 8 328.00"_s, u"01 Mar 2025 Wheat kg 20 20 600.00"_s,
                                u"01 Mar 2025 rice kg 15 11 610.00"_s}));
}

void TestPdfService::consolidatedDemandChunks()
{
    const QString path =
        writeDocument(u"consolidated-demand-chunks"_s,
                      PdfService::instance().generateConsolidatedDemandReport(demandEntries(), business()));
    const QStringList all = lines(pageTexts(path).join(u'\n'));
    const qsizetype first = all.indexOf(u"Items 1–8 of 9"_s);
    const qsizetype second = all.indexOf(u"Items 9–9 of 9"_s);
    QVERIFY(first >= 0 && second > first);
    const QStringList chunk1 = all.mid(first, second - first);
    const QStringList chunk2 = all.mid(second);
    // Items sorted by name, eight to a table; every chunk repeats the buyers.
    QCOMPARE(chunk1.filter(u"# Buyer"_s),
             QStringList{u"# Buyer Apple Banana Cherry Date Fig Grape Guava Kiwi Status"_s});
    QCOMPARE(chunk2.filter(u"# Buyer"_s), QStringList{u"# Buyer Mango Status"_s});
    QCOMPARE(chunk1.filter(u"1 Asha"_s), QStringList{u"1 Asha 3.50 kg 2 kg 2 kg 2 kg 2 kg 2 kg 2 kg 2 kg Approved"_s});
    QCOMPARE(chunk1.filter(u"2 Vikram"_s), QStringList{u"2 Vikram - 4 kg - - - - - - Unapproved"_s});
    QCOMPARE(chunk1.filter(u"3 (No Buyer)"_s), QStringList{u"3 (No Buyer) - - 3 kg - - - - - Approved"_s});
    QCOMPARE(chunk1.filter(u"TOTAL"_s), QStringList{u"TOTAL 3.50 kg 6 kg 5 kg 2 kg 2 kg 2 kg 2 kg 2 kg"_s});
    QCOMPARE(chunk2.filter(u"2 Vikram"_s), QStringList{u"2 Vikram 1 kg Unapproved"_s});
    QCOMPARE(chunk2.filter(u"TOTAL"_s), QStringList{u"TOTAL 3 kg"_s});
}

void TestPdfService::demandStatusRows()
{
    const QString path =
        writeDocument(u"demand-status-rows"_s,
                      PdfService::instance().generateDemandStatusReport(demandRows(), business(), u"March 2025"_s));
    const QString text = pageTexts(path).join(u'\n');
    QCOMPARE(lineWith(text, u"Rice"_s), u"Asha Rice kg 5 5.00 — Met"_s);
    QCOMPARE(lineWith(text, u"Dal"_s), u"Dal kg 5 4.90 0.10 Partial"_s);
    QCOMPARE(lineWith(text, u"Salt"_s), u"Salt kg 2 — 2 No Sale"_s);
    QCOMPARE(lineWith(text, u"Tea"_s), u"Vikram Tea kg — 2 — No Demand"_s);
}

void TestPdfService::longReportHeaderOnFirstPageOnly()
{
    const QString path = writeDocument(u"sales-log-long"_s, longSalesLog());
    const QStringList pages = pageTexts(path);
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages.at(0).contains(u"SALES LOG"_s));
    QCOMPARE(pages.at(0).count(u"Receipt #"_s), 1);
    for (qsizetype i = 1; i < pages.size(); ++i) {
        QVERIFY(!pages.at(i).contains(u"SALES LOG"_s));
        QVERIFY(!pages.at(i).contains(u"Green Grocers"_s));
        QVERIFY(!pages.at(i).contains(u"Receipt #"_s));
    }
    const QString all = pages.join(u'\n');
    for (int i = 1; i <= 120; ++i)
        QVERIFY(all.contains(u"DS-20250301-%1"_s.arg(i, 4, 10, QChar(u'0'))));
    QVERIFY(pages.last().contains(u"120 transactions"_s));
}

// Tables of item chunks continue on further pages; a caption and a header row never stand at
// the foot of a page without the rows under them.
void TestPdfService::longConsolidatedDemandKeepsCaptionsWithTables()
{
    constexpr int BuyerCount = 20;
    QList<DemandEntry> entries;
    for (int b = 1; b <= BuyerCount; ++b) {
        for (int i = 1; i <= 17; ++i)
            entries.append(demand(i, u"Item %1"_s.arg(i, 2, 10, QChar(u'0')), u"Buyer %1"_s.arg(b), b, true));
    }
    const QString path = writeDocument(u"consolidated-demand-long"_s,
                                       PdfService::instance().generateConsolidatedDemandReport(entries, business()));
    const QStringList pages = pageTexts(path);
    QVERIFY(pages.size() >= 3);
    const QString all = lines(pages.join(u'\n')).join(u'\n');
    for (const QString &caption : {u"Items 1–8 of 17"_s, u"Items 9–16 of 17"_s, u"Items 17–17 of 17"_s})
        QCOMPARE(all.count(caption), 1);
    QCOMPARE(all.count(u"%1 Buyer %1 "_s.arg(BuyerCount)), 3);
    QVERIFY(all.contains(u"%1 buyers · 17 items"_s.arg(BuyerCount)));
    for (const QString &page : pages) {
        const QStringList rows = lines(page);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).startsWith(u"Items "_s) || rows.at(i).startsWith(u"# Buyer"_s)) {
                const QStringList below = rows.mid(i + 1);
                QVERIFY2(!below.filter(QRegularExpression(u"^1 Buyer 1 "_s)).isEmpty(),
                         qPrintable(u"\"%1\" stands without rows under it"_s.arg(rows.at(i))));
            }
        }
    }
}

// A sale too long for both copies on one page continues each copy on pages of its own.
void TestPdfService::longReceiptKeepsEveryLineInBothCopies()
{
    QList<Sale> lines;
    for (int i = 1; i <= 30; ++i)
        lines.append(sale(u"DS-20250304-0009"_s, u"2025-03-04"_s, u"Item number %1"_s.arg(i), u"Nos"_s, i, 10, 8,
                          u"Asha Traders"_s));
    const QString path = writeDocument(u"receipt-long"_s, PdfService::instance().generateReceipt(lines, business()));
    const QStringList pages = pageTexts(path);
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages.first().contains(u"SHOP COPY"_s));
    QVERIFY(!pages.first().contains(u"CUSTOMER COPY"_s));
    qsizetype customerPage = -1;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (customerPage < 0 && pages.at(i).contains(u"CUSTOMER COPY"_s))
            customerPage = i;
    }
    QVERIFY(customerPage > 0);
    // Every further page of a copy says whose copy it is.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        const QString copy = i < customerPage ? u"SHOP COPY"_s : u"CUSTOMER COPY"_s;
        QVERIFY(i == customerPage || pages.at(i).contains(copy + u" — DS-20250304-0009 (continued)"_s));
    }
    const QString shop = pages.mid(0, customerPage).join(u'\n');
    const QString customer = pages.mid(customerPage).join(u'\n');
    for (const QString &copy : {shop, customer}) {
        for (int i = 1; i <= 30; ++i)
            QCOMPARE(copy.count(QRegularExpression(u"Item number %1\\b"_s.arg(i))), 1);
        QVERIFY(copy.contains(u"Total: 4,650.00"_s));
        QVERIFY(copy.contains(u"Authorized Signatory"_s));
    }
}

// One representative coloured cell per document.
void TestPdfService::colours_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("background");

    const PdfService &pdf = PdfService::instance();
    QTest::newRow("receipt copy label grey") << Build([&] { return pdf.generateReceipt(receiptLines({}), business()); })
                                             << u"SHOP"_s << 0 << Grey << QColor(Qt::white);
    QTest::newRow("receipt header on light grey")
        << Build([&] { return pdf.generateReceipt(receiptLines({}), business()); }) << u"Item"_s << 0
        << QColor(Qt::black) << LightGrey;
    QTest::newRow("sales log loss dark red")
        << Build([&] { return pdf.generateSalesLogReport(groupByTransaction(salesLogLines()), business()); }) << u"60.00"_s << 0 << DarkRed
        << QColor(Qt::white);
    QTest::newRow("sales log profit dark green")
        << Build([&] { return pdf.generateSalesLogReport(groupByTransaction(salesLogLines()), business()); }) << u"48.00"_s << 0 << DarkGreen
        << QColor(Qt::white);
    QTest::newRow("purchases header light grey")
        << Build([&] { return pdf.generateConsolidatedPurchases(purchases(), business()); }) << u"Purchased"_s << 0
        << QColor(Qt::black) << LightGrey;
    QTest::newRow("date-wise row loss dark red")
        << Build([&] { return pdf.generateDashboardDateWise(dailyStats(), business(), u"T"_s); }) << u"200.00"_s << 0
        << DarkRed << QColor(Qt::white);
    QTest::newRow("item-wise total profit dark green")
        << Build([&] { return pdf.generateDashboardItemWise(pnlRows(), business(), u"T"_s); }) << u"+"_s << 0
        << DarkGreen << QColor(0xF5, 0xF5, 0xF5);
    QTest::newRow("consolidated caption dark grey")
        << Build([&] { return pdf.generateConsolidatedDemandReport(demandEntries(), business()); }) << u"Items"_s << 0
        << DarkGrey << QColor(Qt::white);
    QTest::newRow("demand status no demand blue")
        << Build([&] { return pdf.generateDemandStatusReport(demandRows(), business(), u"March 2025"_s); })
        << u"Demand"_s << 0 << Blue << QColor(Qt::white);
    QTest::newRow("demand status partial on pale red")
        << Build([&] { return pdf.generateDemandStatusReport(demandRows(), business(), u"March 2025"_s); })
        << u"Partial"_s << 0 << QColor(0xFF, 0x98, 0x00) << PaleRed;
    QTest::newRow("demand status met on pale green")
        << Build([&] { return pdf.generateDemandStatusReport(demandRows(), business(), u"March 2025"_s); }) << u"Met"_s
        << 0 << DarkGreen << PaleGreen;
}

void TestPdfService::colours()
{
    QFETCH(Build, build);
    QFETCH(QString, word);
    QFETCH(int, occurrence);
    QFETCH(QColor, ink);
    QFETCH(QColor, background);

    const QString path = writeDocument(u"colours"_s, build());
    const Word w = findWord(path, word, occurrence);
    const QImage page = renderPage(path, w.page);
    QVERIFY_COLOR(backgroundOf(page, w), background);
    QVERIFY_COLOR(inkOf(page, w, background), ink);
}

void TestPdfService::rollReceipts_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<bool>("split");
    QTest::newRow("80 mm, cash with change") << 80.0 << false;
    QTest::newRow("58 mm, split") << 58.0 << true;
}

// One page of the roll's width, as long as its content: every line of the sale, its payment
// and the shop is there, long names wrapped within the page.
void TestPdfService::rollReceipts()
{
    QFETCH(double, widthMm);
    QFETCH(bool, split);
    QList<Sale> lines = receiptLines(u"Asha Traders"_s);
    lines.append(sale(u"DS-20250304-0001"_s, u"2025-03-04"_s,
                      u"Extra Long Premium Hand-Picked Organic Darjeeling Tea Leaves"_s, u"pack"_s, 1, 1250, 900,
                      u"Asha Traders"_s));
    for (Sale &s : lines) {
        s.soldByName = u"Ravi Kumar"_s;
        s.createdAt = u"2025-03-04T14:05:09.120"_s;
        s.notes = u"Deliver by noon"_s;
    }
    SalePayments payment;
    if (split) {
        payment.parts = {{PaymentMode::Cash, 500}, {PaymentMode::Upi, 926.5}};
    } else {
        payment.parts = {{PaymentMode::Cash, 1426.5}};
        payment.cashReceived = 1500;
    }
    const QByteArray bytes =
        PdfService::instance().generateRollReceipt(lines, business(), payment, widthMm);
    const QString name = u"roll-receipt-%1mm"_s.arg(widthMm);
    const QString path = writeDocument(name, bytes);
    QPdfDocument doc;
    QCOMPARE(doc.load(path), QPdfDocument::Error::None);
    QCOMPARE(doc.pageCount(), 1);
    const QSizeF page = doc.pagePointSize(0);
    QVERIFY2(std::abs(page.width() - widthMm * 72 / 25.4) < 0.5, qPrintable(QString::number(page.width())));
    const QRectF text = doc.getAllText(0).boundingRectangle();
    QVERIFY2(QRectF(QPointF(0, 0), page).contains(text), qPrintable(u"text at %1,%2 %3x%4 on %5x%6"_s.arg(text.x())
                                                                      .arg(text.y()).arg(text.width())
                                                                      .arg(text.height()).arg(page.width())
                                                                      .arg(page.height())));
    // The content ends near the page's foot: the page is as long as the receipt.
    QVERIFY(page.height() - text.bottom() < 30);

    const QString all = collapsedText(pageTexts(path).join(u'\n'));
    QStringList expected{u"Green Grocers"_s, u"12 Market Road, Pune"_s, u"Ph: 98200 12345"_s,
                         u"Receipt: DS-20250304-0001"_s, u"Date: 04 Mar 2025, 14:05"_s, u"Seller: Ravi Kumar"_s,
                         u"Buyer: Asha Traders"_s, u"Basmati Rice"_s, u"2.50 kg × 40.00 100.00"_s, u"Soap Bar"_s,
                         u"3 Nos × 25.50 76.50"_s, u"1 pack × 1,250.00 1,250.00"_s, u"TOTAL 1,426.50"_s,
                         u"Note: Deliver by noon"_s, u"Thank you for your purchase!"_s};
    if (split)
        expected << u"Cash 500.00"_s << u"UPI 926.50"_s;
    else
        expected << u"Paid by Cash 1,426.50"_s << u"Cash received 1,500.00"_s << u"Change 73.50"_s;
    for (const QString &line : expected)
        QVERIFY2(all.contains(line), qPrintable(line + u"\n---\n"_s + all));
    // The long name wraps rather than running off the right edge.
    QVERIFY(all.contains(u"Darjeeling"_s));
}

QTEST_MAIN(TestPdfService)
#include "tst_pdf_service.moc"
