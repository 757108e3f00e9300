#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <optional>
#include <utility>

class BusyButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Two years before `today` at local midnight; a 29 February that does not exist then
// becomes 1 March.
QDateTime purgeCutoffFor(const QDate &today);
// The cutoff of this run: computed the first time it is needed and kept.
QDateTime purgeCutoff();

// Counts the transaction records older than two years and deletes them in one step.
class PurgeDataDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit PurgeDataDialog(QWidget *context);

    bool isLoading() const { return loading_; }
    bool isPurging() const { return purging_; }
    bool isDone() const { return done_; }
    QPushButton *purgeButton() const;

signals:
    void countsLoaded();
    void purgeFinished();

private:
    QCoro::Task<> loadCounts();
    QCoro::Task<> purge();
    void showCounts();
    void showDone();

    bool loading_ = true;
    bool purging_ = false;
    bool done_ = false;
    QList<std::pair<QString, qint64>> counts_;
    QList<std::pair<QString, qint64>> result_;
    QStackedWidget *stack_;
    QWidget *confirmView_;
    QWidget *doneView_;
    QPushButton *cancel_;
    BusyButton *purge_;
    QPushButton *close_;
};
