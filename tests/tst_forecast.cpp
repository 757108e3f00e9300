/*
 * Checks the demand forecast from database rows to the figures on screen. Each test gets a new
 * store and reset providers; demand is inserted at set distances from today, then the section is
 * shown and items are picked as a user would. Loading takes time, so checks after a pick first
 * wait for a visible change.
 */
#include "providers/providers.h"
#include "sections/forecast/forecast_section.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "widgets/chart_panel.h"
#include "widgets/figure_table_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void demandDaysAgo(qint64 itemId, double qty, int days, bool approved, bool converted = false)
{
    // created_at gets a filler that is no date, so the window can only go by demand_date.
    TempStore::db().rawInsert(u"INSERT INTO demand_log (item_id, demand_date, quantity, recorded_by, created_at, "
                              "is_approved, is_converted) VALUES (?, ?, ?, 1, 't', ?, ?)"_s,
                              {itemId, QDate::currentDate().addDays(-days).toString(u"yyyy-MM-dd"_s), qty,
                               approved ? 1 : 0, converted ? 1 : 0});
}

// A missing label yields its name in the text, so a failed comparison says which one was absent.
QString text(QWidget *parent, const QString &name)
{
    auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : u"<missing %1>"_s.arg(name);
}

// Each box has a label called boxValue, so the search starts from the box and not the section.
QString boxValue(QWidget *section, const QString &box)
{
    return section->findChild<QWidget *>(box)->findChild<QLabel *>(u"boxValue"_s)->text();
}

} // namespace

class TstForecast : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        TempStore::addUser(u"owner"_s);
        Providers::reset();
        AppTheme::apply(*qApp, false);
    }
    void cleanup()
    {
        // Providers go first, so that none outlives the store it reads from.
        Providers::reset();
        store_.reset();
    }

    // Entries of the last 90 days count whatever their state; the 91st day back does not.
    void windowAndPrediction()
    {
        TempStore::sync([] {
            const qint64 rice = StockFixture::item(u"Rice"_s, u"kg"_s);
            demandDaysAgo(rice, 50, 91, true); // outside the window
            demandDaysAgo(rice, 4, 90, false);  // pending, on the window's first day
            demandDaysAgo(rice, 6, 3, true, true); // converted
            StockFixture::item(u"Salt"_s, u"kg"_s);
        });
        ForecastSection section;
        section.resize(1000, 800);
        section.show();
        QComboBox *picker = section.itemPicker();
        QTRY_COMPARE_WITH_TIMEOUT(picker->count(), 2, 15000);
        QVERIFY(section.findChild<QWidget *>(u"forecastEmpty"_s)->isVisible());

        picker->setCurrentIndex(0);
        // setCurrentIndex() doesn't emit activated(), which Qt keeps for choices by the user. The
        // later pick of Salt only emits, so the section must follow the index in the signal.
        emit picker->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(section.findChild<QWidget *>(u"predictionCard"_s)->isVisible(), 15000);
        QCOMPARE(text(&section, u"forecastItemName"_s), u"Rice"_s);
        QCOMPARE(text(&section, u"forecastMethod"_s), u"Method: average"_s);
        QVERIFY(!section.findChild<QWidget *>(u"forecastConfidence"_s)->isVisible());
        // The two entries inside the window average (4 + 6) / 2 = 5 a day, hence 35 for 7 days and
        // 150 for 30. Had the entry of 50 counted, the average would be 20.
        QCOMPARE(boxValue(&section, u"dailyBox"_s), u"5 kg"_s);
        QCOMPARE(boxValue(&section, u"weekBox"_s), u"35 kg"_s);
        QCOMPARE(boxValue(&section, u"monthBox"_s), u"150 kg"_s);
        auto *chart = section.findChild<ChartPanel *>(u"forecastChart"_s);
        QVERIFY(chart->isVisible());
        QAbstractItemModelTester tester(chart->figures(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(chart->figures()->rowCount(), 2 + 7);

        // No demand in the window: none, zeros with the unit, no chart.
        emit picker->activated(1);
        QTRY_COMPARE_WITH_TIMEOUT(text(&section, u"forecastItemName"_s), u"Salt"_s, 15000);
        QCOMPARE(text(&section, u"forecastMethod"_s), u"Method: none"_s);
        QCOMPARE(boxValue(&section, u"dailyBox"_s), u"0 kg"_s);
        QVERIFY(!chart->isVisible());
    }

private:
    std::unique_ptr<TempStore> store_;
};

QTEST_MAIN(TstForecast)
#include "tst_forecast.moc"
