#include "models/store_error.h"
#include "providers/paged_list.h"
#include "support/task_failure.h"

#include <QCoroTask>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct Entry
{
    qint64 id = 0;
};
using Entries = QList<Entry>;
// Rows first to last, both included.
using Ranges = QList<std::pair<int, int>>;
// A read: the id it starts after (0: from the top) and its count.
using Asked = std::pair<qint64, int>;
// Rows held and whether loaded, as a first screen lands.
using Screens = QList<std::pair<qsizetype, bool>>;

QList<qint64> idsOf(const Entries &rows)
{
    QList<qint64> ids;
    for (const Entry &e : rows)
        ids.append(e.id);
    return ids;
}

// A store of entries, newest (highest id) first, that answers each read at once or holds it
// until the test answers it.
struct FakeStore
{
    Entries rows;
    bool hold = false;
    QList<Asked> asked;
    struct Held
    {
        qint64 after = 0;
        int count = 0;
        std::shared_ptr<QPromise<Entries>> promise;
    };
    QList<Held> held;

    explicit FakeStore(int count)
    {
        for (int id = count; id >= 1; --id)
            rows.append({id});
    }

    Entries page(qint64 after, int count) const
    {
        Entries out;
        for (const Entry &e : rows)
            if ((after == 0 || e.id < after) && (count < 0 || out.size() < count))
                out.append(e);
        return out;
    }

    PagedList<Entries>::Read read()
    {
        return [this](std::optional<Entry> after, int count) {
            asked.append({after ? after->id : 0, count});
            if (!hold)
                return QtFuture::makeReadyFuture(page(after ? after->id : 0, count));
            auto promise = std::make_shared<QPromise<Entries>>();
            promise->start();
            held.append({after ? after->id : 0, count, promise});
            return promise->future();
        };
    }

    // Answers the read held at `index` as the store holds its rows now.
    void answer(qsizetype index)
    {
        const Held &read = held.at(index);
        read.promise->addResult(page(read.after, read.count));
        read.promise->finish();
    }

    void fail(qsizetype index)
    {
        const Held &read = held.at(index);
        read.promise->setException(std::make_exception_ptr(StoreError(u"disk I/O error"_s)));
        read.promise->finish();
    }
};
} // namespace

class TstPagedList : public QObject
{
    Q_OBJECT

private slots:
    // The first screen lands alone, as a reset, not loaded unless it is the whole list; the rest
    // follows in steps, each announced as the rows it appends.
    void firstScreenThenTheRest_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("step");
        QTest::addColumn<Ranges>("inserts");
        QTest::addColumn<int>("reads");
        const int screen = Providers::FirstScreenRows;
        QTest::newRow("shorter than a screen") << 40 << -1 << Ranges{} << 1;
        QTest::newRow("exactly a screen") << screen << -1 << Ranges{} << 2;
        QTest::newRow("the rest at once") << 250 << -1 << Ranges{{screen, 249}} << 2;
        QTest::newRow("the rest in steps")
            << 250 << 100 << Ranges{{screen, screen + 99}, {screen + 100, 249}} << 3;
    }

    void firstScreenThenTheRest()
    {
        QFETCH(int, total);
        QFETCH(int, step);
        QFETCH(Ranges, inserts);
        QFETCH(int, reads);
        FakeStore store(total);
        PagedList<Entries> list;
        QVERIFY(!list.isLoaded());
        Ranges announced;
        connect(&list, &ListSignals::aboutToInsert, this, [&](int first, int last) {
            QCOMPARE(list.rows().size(), first);
            announced.append({first, last});
        });
        Screens screens; // rows and loaded, as each reset lands
        connect(&list, &ListSignals::resetDone, this, [&] { screens.append({list.rows().size(), list.isLoaded()}); });
        QVERIFY(QCoro::waitFor(list.load(store.read(), step)));
        const qsizetype first = std::min(total, Providers::FirstScreenRows);
        QCOMPARE(screens, (Screens{{first, total < Providers::FirstScreenRows}}));
        QCOMPARE(announced, inserts);
        QCOMPARE(store.asked.size(), reads);
        QVERIFY(list.isLoaded());
        QVERIFY(!list.isLoading());
        QCOMPARE(idsOf(list.rows()), idsOf(store.rows));
    }

    // A load superseded by a later load or by a whole list never lands, at its first screen or
    // at a later step, whether its answer arrives before the newer one or after it.
    void staleLoadNeverLands_data()
    {
        QTest::addColumn<bool>("atStep");
        QTest::addColumn<bool>("byReset");
        QTest::addColumn<bool>("staleFirst");
        QTest::newRow("first screen, reload answered first") << false << false << false;
        QTest::newRow("first screen, stale answered first") << false << false << true;
        QTest::newRow("step, stale answered first") << true << false << true;
        QTest::newRow("step, whole list given") << true << true << true;
    }

    void staleLoadNeverLands()
    {
        QFETCH(bool, atStep);
        QFETCH(bool, byReset);
        QFETCH(bool, staleFirst);
        FakeStore store(250);
        store.hold = true;
        PagedList<Entries> list;
        auto older = list.load(store.read(), 100);
        if (atStep) {
            store.answer(0);
            QTRY_COMPARE(list.rows().size(), Providers::FirstScreenRows);
            QTRY_COMPARE(store.held.size(), 2);
        }
        const qsizetype stale = store.held.size() - 1;
        const Entries old = store.rows;
        const Entries fresh{{1002}, {1001}, {1000}};
        std::optional<QCoro::Task<bool>> newer;
        if (byReset)
            list.reset(fresh);
        else
            newer = list.load(store.read());
        // Each read is answered as the store held the entries when it was made.
        const auto answer = [&store](qsizetype index, const Entries &rows) {
            store.rows = rows;
            store.answer(index);
        };
        if (newer && !staleFirst)
            answer(store.held.size() - 1, fresh);
        answer(stale, old);
        QVERIFY(!QCoro::waitFor(std::move(older)));
        if (newer && staleFirst) {
            QCOMPARE(list.rows().size(), atStep ? Providers::FirstScreenRows : 0);
            QVERIFY(list.isLoading());
            answer(store.held.size() - 1, fresh);
        }
        if (newer)
            QVERIFY(QCoro::waitFor(std::move(*newer)));
        QCOMPARE(idsOf(list.rows()), idsOf(fresh));
        QVERIFY(list.isLoaded());
        QVERIFY(!list.isLoading());
    }

    // A whole list is read again whole and stays shown until then; a failure keeps it, loaded,
    // and passes on. A new list (a filter changed) starts from a first screen again.
    void reloadKeepsTheWholeList()
    {
        FakeStore store(250);
        PagedList<Entries> list;
        QVERIFY(QCoro::waitFor(list.load(store.read())));
        store.hold = true;
        auto reload = list.load(store.read());
        QCOMPARE(store.asked.last(), Asked(0, -1));
        QVERIFY(list.isLoaded());
        QVERIFY(list.isLoading());
        QCOMPARE(list.rows().size(), 250);
        store.fail(0);
        QCOMPARE(failureOf(std::move(reload)), u"disk I/O error"_s);
        QVERIFY(list.loadFailed());
        QVERIFY(list.isLoaded());
        QVERIFY(!list.isLoading());
        QCOMPARE(list.rows().size(), 250);

        store.hold = false;
        QVERIFY(QCoro::waitFor(list.load(store.read(), -1, /*anew=*/true)));
        QCOMPARE(store.asked.at(store.asked.size() - 2), Asked(0, Providers::FirstScreenRows));
        QVERIFY(!list.loadFailed());
    }

    // The next step is asked for before the one that landed is merged; a step that cannot even be
    // asked for fails the load as a refused read does: what landed stays, and it is not loading.
    void stepThatCannotBeAskedFails()
    {
        FakeStore store(250);
        PagedList<Entries> list;
        const PagedList<Entries>::Read storeRead = store.read();
        int reads = 0;
        bool askedBeforeMerge = false;
        QSignalSpy merged(&list, &ListSignals::resetDone);
        const auto read = [&](std::optional<Entry> after, int count) {
            if (++reads == 2) {
                askedBeforeMerge = merged.isEmpty();
                throw StoreError(u"The data file is not open."_s);
            }
            return storeRead(after, count);
        };
        QCOMPARE(failureOf(list.load(read, 100)), u"The data file is not open."_s);
        QVERIFY(askedBeforeMerge);
        QCOMPARE(list.rows().size(), Providers::FirstScreenRows);
        QVERIFY(list.loadFailed());
        QVERIFY(!list.isLoading());
        QVERIFY(!list.isLoaded());
    }

    // A row edited while the rest is read may come back with it: it is listed once.
    void rowEditedMeanwhileIsListedOnce()
    {
        FakeStore store(250);
        store.hold = true;
        PagedList<Entries> list;
        auto loading = list.load(store.read());
        store.answer(0);
        QTRY_COMPARE(store.held.size(), 2);
        // Entry 5 lies in the rest; an edit puts it on top meanwhile.
        list.insert(0, {{5}});
        store.answer(1);
        QVERIFY(QCoro::waitFor(std::move(loading)));
        QCOMPARE(list.rows().size(), 250);
        QCOMPARE(list.rows().first().id, 5);
        QCOMPARE(idsOf(list.rows()).count(5), 1);
    }
};

QTEST_GUILESS_MAIN(TstPagedList)
#include "tst_paged_list.moc"
