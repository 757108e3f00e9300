#include "widgets/date_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TstDateField : public QObject
{
    Q_OBJECT

private slots:
    void typedDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        const QDate shown(2026, 3, 10);
        QTest::newRow("day month year") << u"20 Dec 2026"_s << QDate(2026, 12, 20);
        QTest::newRow("month in small letters") << u"20 dec 2026"_s << QDate(2026, 12, 20);
        QTest::newRow("slashes") << u"20/12/2026"_s << QDate(2026, 12, 20);
        QTest::newRow("single digits") << u"5/1/2026"_s << QDate(2026, 1, 5);
        QTest::newRow("year first") << u"2026-12-20"_s << QDate(2026, 12, 20);
        QTest::newRow("the day only") << u"15"_s << QDate(2026, 3, 15);
        QTest::newRow("day and month") << u"15 Dec"_s << QDate(2026, 12, 15);
        QTest::newRow("not a date") << u"31/02/2026"_s << shown;
        QTest::newRow("before the earliest") << u"01/01/1999"_s << shown;
        QTest::newRow("after today") << QDate::currentDate().addDays(1).toString(u"dd/MM/yyyy"_s) << shown;
    }

    // Typed whole in place of the shown date, read when the field is left; the field then
    // shows its own format.
    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QWidget window;
        auto *field = new DateField(QDate(2026, 3, 10), QDate(2000, 1, 1), u"dd MMM yyyy"_s, u"Date"_s, &window);
        auto *next = new QLineEdit(&window);
        next->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(field->date(), expected);
        QCOMPARE(field->text(), expected.toString(u"dd MMM yyyy"_s));
    }

    void downOnTheMonthCrossesTheYear()
    {
        DateField field(QDate(2026, 1, 31), QDate(2000, 1, 1), u"dd MMM yyyy"_s, u"Date"_s);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
        field.setCurrentSection(QDateTimeEdit::MonthSection);
        QTest::keyClick(&field, Qt::Key_Down);
        QCOMPARE(field.date(), QDate(2025, 12, 31));
        QTest::keyClick(&field, Qt::Key_Down);
        QCOMPARE(field.date(), QDate(2025, 11, 30));
        QCOMPARE(field.currentSection(), QDateTimeEdit::MonthSection);
        QTest::keyClick(&field, Qt::Key_Up);
        QTest::keyClick(&field, Qt::Key_Up);
        QCOMPARE(field.date(), QDate(2026, 1, 30));
    }
};

QTEST_MAIN(TstDateField)
#include "tst_date_field.moc"
