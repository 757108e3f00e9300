#pragma once

#include "providers/providers.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What a long list of a state holder announces, in the terms of QAbstractItemModel's own
// begin…/end… calls: rows are numbered first to last, both included. A table model that reads
// the list itself follows it row by row; changed() follows every change.
class ListSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
    void aboutToReset();
    void resetDone();
    void aboutToInsert(int first, int last);
    void inserted();
    void aboutToRemove(int first, int last);
    void removed();
    // The contents of these rows changed (or arrived); their number did not.
    void rowsChanged(int first, int last);
};

// A long list read as a first screen, then the rest in steps, each step a store call of its own
// so that a sale or a save waits behind one step at most, never behind the whole history. Every
// load and every whole replacement starts a new generation: what an older one reads never lands.
//
// `List` is a QList of records, or a list with the same calls (DemandLog): at(), last(), size(),
// append(), insert(), replace(), removeAt(). Rows are told apart by their id: id(row) when the
// list has it, else the record's `id` (or `itemId`, for lists with one row per item).
template <class List>
class PagedList final : public ListSignals
{
public:
    using Row = std::decay_t<decltype(std::declval<const List &>().at(0))>;
    // Starts a read on the store thread of up to `count` rows (all that follow, for -1) in the
    // list's order, those after `after` (none: from the top), and gives its future.
    using Read = std::function<QFuture<List>(std::optional<Row> after, int count)>;

    explicit PagedList(QObject *parent = nullptr) : ListSignals(parent) {}

    const List &rows() const { return rows_; }
    // Loaded: everything the list will hold has landed, the last step of its latest load (or
    // a whole list given to reset()). False before the first load, and from the first screen of
    // a load until its last step; a load that fails before its first screen leaves it as it was.
    bool isLoaded() const { return loaded_; }
    // From the start of a load until it lands whole, fails or is superseded by reset().
    bool isLoading() const { return loading_; }
    // The last load failed (until the next one starts).
    bool loadFailed() const { return failed_; }

    // Replaces the list by its first screen, then appends the rest `stepRows` at a time (-1: the
    // rest at once). A list already whole is read again whole, in one read, and keeps its rows
    // until then, unless `anew` (a filter changed: another list is wanted). True once the whole
    // list has landed; false when a later load or reset() superseded it. A failure passes to the
    // caller; what landed stays.
    QCoro::Task<bool> load(Read read, int stepRows = -1, bool anew = false)
    {
        const quint64 generation = ++generation_;
        QPointer<PagedList> self(this);
        const auto current = [self, generation] { return self && self->generation_ == generation; };
        failed_ = false;
        if (!loading_) {
            loading_ = true;
            emit changed();
        }
        int count = loaded_ && !anew ? -1 : Providers::FirstScreenRows;
        // Each step is asked for as soon as the one before lands, before that one is merged:
        // the store reads on while the list takes the rows in. A read that cannot even be
        // asked for fails as one that the store refused.
        std::exception_ptr failure;
        QFuture<List> pending;
        const auto ask = [&](std::optional<Row> after, int rows) {
            try {
                pending = read(std::move(after), rows);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        ask(std::nullopt, count);
        quint64 editsBefore = edits_;
        for (bool first = true;; first = false) {
            List step;
            if (!failure) {
                try {
                    step = co_await pending;
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (!current())
                co_return false;
            if (failure) {
                loading_ = false;
                failed_ = true;
                emit changed();
                std::rethrow_exception(failure);
            }
            const bool whole = count < 0 || step.size() < count;
            const quint64 editsDuringRead = editsBefore;
            if (!whole) {
                count = stepRows;
                editsBefore = edits_;
                ask(std::optional<Row>(step.last()), count);
            }
            if (first) {
                emit aboutToReset();
                rows_ = std::move(step);
                loaded_ = whole;
                emit resetDone();
            } else {
                // A row edited meanwhile may have moved behind the rows read: it is listed once.
                if (edits_ != editsDuringRead)
                    dropHeld(step);
                const int from = int(rows_.size());
                const int added = int(step.size());
                if (added > 0)
                    emit aboutToInsert(from, from + added - 1);
                rows_.append(step);
                loaded_ = whole;
                if (added > 0)
                    emit inserted();
            }
            loading_ = !whole;
            emit changed();
            if (whole)
                co_return true;
        }
    }

    // The whole list at once (a write that read its list back): supersedes any load.
    void reset(List rows)
    {
        ++generation_;
        emit aboutToReset();
        rows_ = std::move(rows);
        loaded_ = true;
        loading_ = false;
        failed_ = false;
        emit resetDone();
        emit changed();
    }

    // `rows` in their order from row `at` on.
    void insert(qsizetype at, const QList<Row> &rows)
    {
        if (rows.isEmpty())
            return;
        emit aboutToInsert(int(at), int(at + rows.size() - 1));
        // The last first, each at `at`: on top of a long list each is a cheap prepend.
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            rows_.insert(at, rows.at(i));
        ++edits_;
        emit inserted();
        emit changed();
    }

    void replace(qsizetype row, const Row &value)
    {
        rows_.replace(row, value);
        ++edits_;
        emit rowsChanged(int(row), int(row));
        emit changed();
    }

    // Changes one row in place through `edit(rows, row)`; changed() is left to the caller,
    // once after a run of rows.
    template <class Edit>
    void change(qsizetype row, Edit &&edit)
    {
        edit(rows_, row);
        ++edits_;
        emit rowsChanged(int(row), int(row));
    }

    void removeAt(qsizetype row)
    {
        emit aboutToRemove(int(row), int(row));
        rows_.removeAt(row);
        ++edits_;
        emit removed();
        emit changed();
    }

    static qint64 idAt(const List &list, qsizetype row)
    {
        if constexpr (requires { list.id(row); })
            return list.id(row);
        else if constexpr (requires { list.at(row).id; })
            return list.at(row).id;
        else
            return list.at(row).itemId;
    }

private:
    void dropHeld(List &step) const
    {
        QSet<qint64> held;
        held.reserve(rows_.size());
        for (qsizetype row = 0; row < rows_.size(); ++row)
            held.insert(idAt(rows_, row));
        for (qsizetype row = step.size() - 1; row >= 0; --row)
            if (held.contains(idAt(step, row)))
                step.removeAt(row);
    }

    List rows_;
    bool loaded_ = false;
    bool loading_ = false;
    bool failed_ = false;
    quint64 generation_ = 0;
    // Counts the edits made here, so that a step can tell the list changed while it was read.
    quint64 edits_ = 0;
};
