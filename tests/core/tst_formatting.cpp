#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstFormatting : public QObject
{
    Q_OBJECT

private slots:
    void qty_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 3.0 << u"3"_s;
        QTest::newRow("negative whole") << -2.0 << u"-2"_s;
        QTest::newRow("half") << 2.5 << u"2.50"_s;
        QTest::newRow("rounds half up") << 0.125 << u"0.13"_s;
        QTest::newRow("tiny") << 0.005 << u"0.01"_s;
        QTest::newRow("huge whole") << 1e15 << u"1000000000000000"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
    }
    void qty()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatQty(value), expected);
    }

    void currency_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << u"₹0.00"_s;
        QTest::newRow("million and a half") << 1500000.0 << u"₹1,500,000.00"_s;
        QTest::newRow("negative") << -250.0 << u"₹-250.00"_s;
        QTest::newRow("rounding") << 1234.567 << u"₹1,234.57"_s;
        QTest::newRow("small") << 999.99 << u"₹999.99"_s;
    }
    void currency()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatCurrency(value), expected);
        QCOMPARE(formatCurrencyPdf(value), expected.mid(1));
    }

    void counts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("counted");
        QTest::newRow("none") << qint64(0) << u"0"_s << u"0 lines"_s;
        QTest::newRow("one is singular") << qint64(1) << u"1"_s << u"1 line"_s;
        QTest::newRow("below a thousand") << qint64(999) << u"999"_s << u"999 lines"_s;
        QTest::newRow("thousands grouped") << qint64(220689) << u"220,689"_s << u"220,689 lines"_s;
        QTest::newRow("millions") << qint64(1500000) << u"1,500,000"_s << u"1,500,000 lines"_s;
    }
    void counts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, grouped);
        QFETCH(QString, counted);
        QCOMPARE(formatCount(count), grouped);
        QCOMPARE(countText(count, u"line"_s, u"lines"_s), counted);
    }

    void typedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        const int above = int(NumberRange::AboveZero), zero = int(NumberRange::ZeroOrMore), any = int(NumberRange::Any);
        QTest::newRow("plain") << u"12.5"_s << zero << true << 12.5;
        QTest::newRow("blanks around") << u"  7 "_s << above << true << 7.0;
        QTest::newRow("groups of three") << u"1,250.50"_s << zero << true << 1250.5;
        QTest::newRow("misplaced comma") << u"12,50"_s << zero << false << 0.0;
        QTest::newRow("empty") << u"  "_s << any << false << 0.0;
        QTest::newRow("letters") << u"12a"_s << any << false << 0.0;
        QTest::newRow("nan") << u"nan"_s << any << false << 0.0;
        QTest::newRow("infinity") << u"inf"_s << any << false << 0.0;
        QTest::newRow("overflows a double") << u"1e400"_s << any << false << 0.0;
        QTest::newRow("largest finite") << u"1e308"_s << zero << true << 1e308;
        QTest::newRow("zero where above zero") << u"0"_s << above << false << 0.0;
        QTest::newRow("zero where zero or more") << u"0"_s << zero << true << 0.0;
        QTest::newRow("negative where zero or more") << u"-50"_s << zero << false << 0.0;
        QTest::newRow("negative where any") << u"-50"_s << any << true << -50.0;
    }
    void typedNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, range);
        QFETCH(bool, read);
        QFETCH(double, value);
        const std::optional<double> got = readNumber(text, NumberRange(range));
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, value);
    }

    void orderQty_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grams by the kilogram") << 86331.67 << u"g"_s << u"86.33 kg"_s;
        QTest::newRow("millilitres by the litre") << 173445.0 << u"ml"_s << u"173.45 lt"_s;
        QTest::newRow("under a kilogram") << 500.0 << u"g"_s << u"0.50 kg"_s;
        QTest::newRow("counted, grouped") << 2500.0 << u"Nos"_s << u"2,500 Nos"_s;
        QTest::newRow("kilograms as they are") << 1250.5 << u"kg"_s << u"1,250.50 kg"_s;
        QTest::newRow("rounds to a whole") << 1999.999 << u"g"_s << u"2 kg"_s;
    }
    void orderQty()
    {
        QFETCH(double, qty);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(formatOrderQty(qty, unit), expected);
    }

    void date_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date") << u"2025-03-04"_s << u"04 Mar 2025"_s;
        QTest::newRow("timestamp ms") << u"2025-03-04T10:15:30.123"_s << u"04 Mar 2025"_s;
        QTest::newRow("timestamp us") << u"2025-12-31T23:59:59.123456"_s << u"31 Dec 2025"_s;
        QTest::newRow("sqlite utc") << u"2024-02-29 08:00:00"_s << u"29 Feb 2024"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("malformed") << u"2025-13-40"_s << u"2025-13-40"_s;
        QTest::newRow("words") << u"yesterday"_s << u"yesterday"_s;
    }
    void date()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(formatDate(input), expected);
    }

    // The clock is read between two readings of the date; across midnight the check is
    // taken again, so it cannot fail on the day's turn.
    void monthBounds()
    {
        for (;;) {
            const QDate today = QDate::currentDate();
            const QString start = monthStartStr(), end = monthEndStr(), day = todayStr(),
                          stamp = nowTimestamp().left(10);
            if (QDate::currentDate() != today)
                continue;
            QCOMPARE(day, today.toString(u"yyyy-MM-dd"_s));
            QCOMPARE(stamp, day);
            QCOMPARE(start, u"%1-%2-01"_s.arg(today.year()).arg(today.month(), 2, 10, QChar(u'0')));
            const QDate last = QDate::fromString(end, u"yyyy-MM-dd"_s);
            QCOMPARE(last.month(), today.month());
            QCOMPARE(last.day(), today.daysInMonth());
            return;
        }
    }

    void timestampForm()
    {
        const QDateTime t(QDate(2025, 3, 4), QTime(10, 15, 30, 7));
        QCOMPARE(isoTimestamp(t), u"2025-03-04T10:15:30.007"_s);
    }
};

QTEST_GUILESS_MAIN(TstFormatting)
#include "tst_formatting.moc"
