#include "models/app_user.h"
#include "models/business.h"
#include "models/demand_entry.h"
#include "models/inventory_entry.h"
#include "models/item.h"
#include "models/name_rules.h"
#include "models/purchase.h"
#include "models/report_records.h"
#include "models/sale.h"
#include "models/store_error.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstRecords : public QObject
{
    Q_OBJECT

private slots:
    void chartPeriod_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("period");
        QTest::newRow("one day") << u"2026-12-15"_s << u"2026-12-15"_s << int(ChartPeriod::Day);
        QTest::newRow("a month") << u"2026-12-01"_s << u"2026-12-31"_s << int(ChartPeriod::Day);
        QTest::newRow("62 days") << u"2026-01-01"_s << u"2026-03-03"_s << int(ChartPeriod::Day);
        QTest::newRow("63 days") << u"2026-01-01"_s << u"2026-03-04"_s << int(ChartPeriod::Week);
        QTest::newRow("a year") << u"2025-01-01"_s << u"2025-12-31"_s << int(ChartPeriod::Week);
        QTest::newRow("five years") << u"2021-12-16"_s << u"2026-12-15"_s << int(ChartPeriod::Month);
    }
    void chartPeriod()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, period);
        QCOMPARE(int(chartPeriodFor(from, to)), period);
    }

    // Weeks run Monday to Sunday and months are calendar months; the first and last are cut
    // to the range, periods without sales are there at 0, and every day's figures land in
    // exactly one bar, so the bars add up to the range.
    void chartBarsAddUp()
    {
        const QList<DailyStat> days{{u"2026-03-04"_s, 10, 4, 1},   // Wednesday, first day of the range
                                    {u"2026-03-08"_s, 5, 2, 1},    // Sunday: still that week
                                    {u"2026-03-09"_s, 7, 3, 1},    // Monday: the next
                                    {u"2026-04-30"_s, 1, 1, 1},
                                    {u"2026-06-02"_s, 100, 60, 1}}; // last day of the range
        const QList<ChartBar> weeks = chartBars(days, ChartPeriod::Week, u"2026-03-04"_s, u"2026-06-02"_s);
        QCOMPARE(weeks.size(), 14);
        QCOMPARE(weeks.first().first, u"2026-03-04"_s);
        QCOMPARE(weeks.first().last, u"2026-03-08"_s);
        QCOMPARE(weeks.first().revenue, 15.0);
        QCOMPARE(weeks.first().cost, 6.0);
        QCOMPARE(weeks.at(1).first, u"2026-03-09"_s);
        QCOMPARE(weeks.at(1).revenue, 7.0);
        QCOMPARE(weeks.at(2).revenue, 0.0);
        QCOMPARE(weeks.last().first, u"2026-06-01"_s);
        QCOMPARE(weeks.last().last, u"2026-06-02"_s);
        QCOMPARE(weeks.last().revenue, 100.0);

        const QList<ChartBar> months = chartBars(days, ChartPeriod::Month, u"2026-03-04"_s, u"2026-06-02"_s);
        QCOMPARE(months.size(), 4);
        QCOMPARE(months.first().first, u"2026-03-04"_s);
        QCOMPARE(months.first().last, u"2026-03-31"_s);
        QCOMPARE(months.first().revenue, 22.0);
        QCOMPARE(months.at(1).revenue, 1.0);
        QCOMPARE(months.at(2).revenue, 0.0);
        QCOMPARE(months.last().last, u"2026-06-02"_s);
        QCOMPARE(months.last().cost, 60.0);

        for (const QList<ChartBar> &bars : {weeks, months}) {
            double revenue = 0, cost = 0;
            for (const ChartBar &b : bars) {
                revenue += b.revenue;
                cost += b.cost;
            }
            QCOMPARE(revenue, 123.0);
            QCOMPARE(cost, 70.0);
        }
        // Days: the days with sales, as they are.
        const QList<ChartBar> daily = chartBars(days, ChartPeriod::Day, u"2026-03-04"_s, u"2026-06-02"_s);
        QCOMPARE(daily.size(), days.size());
        QCOMPARE(daily.at(2).first, u"2026-03-09"_s);
    }

    void nameLength()
    {
        const QString longest(MaxNameLength, u'A');
        QCOMPARE(nameLengthError(longest), QString());
        // Blanks around a name do not count; one character more does.
        QCOMPARE(nameLengthError(u"  "_s + longest + u"  "_s), QString());
        QCOMPARE(nameLengthError(longest + u'A'), u"At most 100 characters (this one has 101)"_s);
        requireNameLength(longest, u"buyer"_s);
        QVERIFY_THROWS_EXCEPTION(StoreError, requireNameLength(longest + u'A', u"buyer"_s));
    }

    void remainingIsClamped_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("sold");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("returned");
        QTest::addColumn<double>("remaining");
        QTest::newRow("over-subtracted") << 10.0 << 6.0 << 3.0 << 2.0 << 0.0;
        QTest::newRow("used up exactly") << 10.0 << 4.0 << 3.0 << 3.0 << 0.0;
        QTest::newRow("some left") << 10.0 << 2.5 << 0.5 << 1.0 << 6.0;
        QTest::newRow("nothing done") << 7.0 << 0.0 << 0.0 << 0.0 << 7.0;
    }
    void remainingIsClamped()
    {
        QFETCH(double, quantity);
        QFETCH(double, sold);
        QFETCH(double, loss);
        QFETCH(double, returned);
        QFETCH(double, remaining);
        const Row row = Row::fromMap({{u"id"_s, 1}, {u"item_id"_s, 2}, {u"quantity"_s, quantity},
                                      {u"purchase_price"_s, 5}, {u"purchase_date"_s, u"2025-01-01"_s},
                                      {u"created_by"_s, 1}, {u"created_at"_s, u"x"_s}, {u"sold_qty"_s, sold},
                                      {u"loss_qty"_s, loss}, {u"return_qty"_s, returned}});
        QCOMPARE(Purchase::fromMap(row).remainingQty(), remaining);
        QCOMPARE(PurchaseLot::fromMap(row).remainingQty(), remaining);
    }

    void purchaseDefaults()
    {
        // Aggregates missing or null read as 0, integers read as reals, joins missing as empty.
        const Purchase p = Purchase::fromMap(Row::fromMap({{u"id"_s, 3}, {u"item_id"_s, 4}, {u"quantity"_s, 5},
                                                           {u"purchase_price"_s, 12}, {u"sold_qty"_s, QVariant()},
                                                           {u"supplier"_s, QVariant()}, {u"is_archived"_s, 1}}));
        QCOMPARE(p.quantity, 5.0);
        QCOMPARE(p.purchasePrice, 12.0);
        QCOMPARE(p.soldQty, 0.0);
        QCOMPARE(p.returnQty, 0.0);
        QVERIFY(p.itemName.isEmpty());
        QVERIFY(!p.supplier.has_value());
        QVERIFY(p.isArchived);
    }

    void flags_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("flag");
        QTest::newRow("one") << QVariant(1) << true;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("two") << QVariant(2) << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void flags()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, flag);
        QCOMPARE(Item::fromMap(Row::fromMap({{u"id"_s, 1}, {u"is_active"_s, stored}})).isActive, flag);
        QCOMPARE(DemandEntry::fromMap(Row::fromMap({{u"id"_s, 1}, {u"is_approved"_s, stored}})).isApproved, flag);
    }
    void missingFlagIsFalse()
    {
        const DemandEntry d = DemandEntry::fromMap(Row::fromMap({{u"id"_s, 1}, {u"quantity"_s, 2}}));
        QVERIFY(!d.isApproved);
        QVERIFY(!d.isConverted);
        QVERIFY(d.approvedByName.isEmpty());
        QVERIFY(!d.approvedBy.has_value());
    }

    void saleTransactionFallsBackToReceipt()
    {
        const Sale old = Sale::fromMap(Row::fromMap(
            {{u"id"_s, 1}, {u"receipt_number"_s, u"R-1"_s}, {u"transaction_id"_s, QVariant()}, {u"purchase_id"_s, QVariant()}}));
        QCOMPARE(old.transactionId, u"R-1"_s);
        QVERIFY(!old.purchaseId.has_value());
        const Sale grouped = Sale::fromMap(Row::fromMap(
            {{u"id"_s, 2}, {u"receipt_number"_s, u"R-2"_s}, {u"transaction_id"_s, u"T-9"_s}, {u"purchase_id"_s, 5}}));
        QCOMPARE(grouped.transactionId, u"T-9"_s);
        QCOMPARE(grouped.purchaseId, std::optional<qint64>(5));
    }

    void inventoryDerivedValues_data()
    {
        QTest::addColumn<double>("purchased");
        QTest::addColumn<double>("sold");
        QTest::addColumn<bool>("low");
        QTest::addColumn<double>("value");
        QTest::newRow("half left is not low") << 10.0 << 9.5 << false << 5.0;
        QTest::newRow("none left") << 10.0 << 10.0 << true << 0.0;
        QTest::newRow("negative") << 3.0 << 5.0 << true << -20.0;
    }
    void inventoryDerivedValues()
    {
        QFETCH(double, purchased);
        QFETCH(double, sold);
        QFETCH(bool, low);
        QFETCH(double, value);
        const InventoryEntry e = InventoryEntry::fromMap(Row::fromMap({{u"item_id"_s, 1}, {u"total_purchased"_s, purchased},
                                                                       {u"total_sold"_s, sold},
                                                                       {u"latest_purchase_price"_s, 10}}));
        QCOMPARE(e.isLowStock(), low);
        QCOMPARE(e.stockValue(), value);
        QVERIFY(!e.profitMargin.has_value());
    }

    void businessInsertMap()
    {
        const Business b = Business::fromMap(Row::fromMap({{u"id"_s, 1}, {u"name"_s, u"Shop"_s}, {u"phone"_s, u"1"_s},
                                                           {u"email"_s, QVariant()}, {u"address"_s, u"A"_s},
                                                           {u"authorized_signatory_id"_s, 3},
                                                           {u"signatory_name"_s, u"Asha"_s}}));
        const QVariantMap map = b.toInsertMap();
        QCOMPARE(map.keys(), (QStringList{u"address"_s, u"authorized_signatory_id"_s, u"email"_s,
                                          u"gst_registration"_s, u"gstin"_s, u"id"_s, u"logo_path"_s, u"name"_s,
                                          u"phone"_s, u"prices_include_gst"_s, u"round_to_rupee"_s, u"state"_s}));
        QVERIFY(map.value(u"email"_s).isNull());
        QCOMPARE(map.value(u"authorized_signatory_id"_s).toLongLong(), 3);
        // A profile saved before GST: not registered, no GSTIN.
        QCOMPARE(map.value(u"gst_registration"_s).toString(), u"none"_s);
        QVERIFY(map.value(u"gstin"_s).isNull());
        QVERIFY(!b.taxSettings(u"27"_s).chargesTax());
    }

    void userRoles()
    {
        const auto user = [](const QString &role) {
            return AppUser::fromMap(Row::fromMap({{u"id"_s, 1}, {u"role"_s, role}, {u"display_name"_s, u"A"_s}}));
        };
        QVERIFY(user(u"super_admin"_s).isSuperAdmin() && user(u"super_admin"_s).isAdmin());
        QVERIFY(!user(u"admin"_s).isSuperAdmin() && user(u"admin"_s).isAdmin());
        QVERIFY(!user(u"shop_operator"_s).isAdmin());
        const AppUser renamed = user(u"admin"_s).copyWith(u"B"_s);
        QCOMPARE(renamed.displayName, u"B"_s);
        QCOMPARE(renamed.role, u"admin"_s);
        QVERIFY(!renamed.lastLoginAt.has_value());
    }
};

QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
