/*
 * Checks how a keyed model swaps one list of rows for another, using a small two-column model
 * built for the purpose. Where the kept rows stay in order and keys are unique, the change must
 * arrive without a model reset, so that persistent indexes survive; otherwise one reset is
 * expected.
 */
#include "widgets/keyed_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Row
{
    qint64 id = 0;
    // Changes while the id stays the same, which shows whether a kept row also gets its new
    // content.
    QString text;
};

class RowsModel final : public KeyedTableModel
{
public:
    // The base class gets the stored list, the new one and a function that reads a row's key; the
    // stored list is changed there, not here.
    void set(const QList<Row> &rows) { replaceRows(rows_, rows, [](const Row &r) { return r.id; }); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const Row &r = rows_.at(index.row());
        return index.column() == 0 ? QVariant(r.id) : QVariant(r.text);
    }

private:
    QList<Row> rows_;
};

QList<Row> rowsOf(const QList<qint64> &ids, const QString &text = QStringLiteral("v1"))
{
    QList<Row> rows;
    for (qint64 id : ids)
        rows.append({id, text});
    return rows;
}

} // namespace

class TestKeyedTableModel : public QObject
{
    Q_OBJECT

private slots:
    void replacesByRows_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<bool>("reset");
        QTest::newRow("added on top") << QList<qint64>{1, 2, 3} << QList<qint64>{9, 1, 2, 3} << false;
        QTest::newRow("added in the middle and at the end") << QList<qint64>{1, 2, 3} << QList<qint64>{1, 7, 8, 2, 3, 9} << false;
        // Drops 2 and 3 as neighbours and 5 alone, so runs of different length are removed in one
        // change.
        QTest::newRow("removed runs") << QList<qint64>{1, 2, 3, 4, 5, 6} << QList<qint64>{1, 4, 6} << false;
        QTest::newRow("removed and added") << QList<qint64>{1, 2, 3} << QList<qint64>{5, 1, 3, 6} << false;
        QTest::newRow("emptied") << QList<qint64>{1, 2} << QList<qint64>{} << false;
        QTest::newRow("from empty") << QList<qint64>{} << QList<qint64>{4, 5} << false;
        // All keys stay but their order changes, which adding and removing around kept rows cannot
        // express.
        QTest::newRow("reordered") << QList<qint64>{1, 2, 3} << QList<qint64>{3, 1, 2} << true;
        QTest::newRow("a key twice") << QList<qint64>{1, 2} << QList<qint64>{1, 2, 2} << true;
    }
    void replacesByRows()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(bool, reset);
        RowsModel model;
        // Attached before the first fill, so that one is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set(rowsOf(before));
        // A row that stays keeps its persistent index (the views' selection and current row).
        const qint64 kept = [&] {
            for (qint64 id : before)
                if (after.contains(id))
                    return id;
            return qint64(0);
        }();
        QPersistentModelIndex marker;
        if (kept)
            marker = model.index(int(before.indexOf(kept)), 1);
        // Made after the first fill, so only the second replacement is counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.set(rowsOf(after, QStringLiteral("v2")));
        QCOMPARE(resets.count(), reset ? 1 : 0);
        QCOMPARE(model.rowCount(), int(after.size()));
        for (int row = 0; row < after.size(); ++row) {
            QCOMPARE(model.index(row, 0).data().toLongLong(), after.at(row));
            QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("v2"));
        }
        if (kept && !reset) {
            QVERIFY(marker.isValid());
            // With 9 added on top, for example, the marker on id 1 moves from row 0 to row 1.
            QCOMPARE(marker.row(), int(after.indexOf(kept)));
        }
    }
};

QTEST_MAIN(TestKeyedTableModel)
#include "tst_keyed_table_model.moc"
