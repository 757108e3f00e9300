#pragma once

#include "models/report_records.h"

#include <QCoroTask>
#include <QList>
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

// Order matters: titles are worded by mode.
enum class DateRangeMode { Today, ThisMonth, Custom };

// The dashboard's range and the figures last loaded for it; also the one-off comparison of
// demand with sales for the sales section.
class DashboardProvider final : public QObject
{
    Q_OBJECT

public:
    explicit DashboardProvider(QObject *parent = nullptr);

    // The range of the figures held.
    DateRangeMode mode() const { return mode_; }
    // The range being loaded while a load runs, else the range of the figures held.
    DateRangeMode selectedMode() const { return pendingMode_.value_or(mode_); }
    QString fromDate() const { return fromDate_; }
    QString toDate() const { return toDate_; }
    const std::optional<DashboardStats> &stats() const { return stats_; }
    const QList<PnlItemRow> &pnlRows() const { return pnlRows_; }
    // A day's P&L is printed item by item, a longer range's date by date.
    bool pnlByItem() const { return mode_ == DateRangeMode::Today; }
    bool isLoading() const { return loading_; }
    // The failure of the last load, empty once a load succeeds.
    QString error() const { return error_; }

    // Without a mode the current range is reloaded; a custom mode without dates keeps the
    // range. Only the last request's figures are kept, and `loading` stays set until it ends.
    // A failure keeps the previous range and figures, is kept in error() and passes to the
    // caller.
    QCoro::Task<> loadStats(std::optional<DateRangeMode> mode = std::nullopt, const QString &from = {},
                            const QString &to = {});

    // Demand against sales over a range; the rows are also kept for demandStatusPdf().
    QCoro::Task<QList<DemandVsSaleRow>> getDemandVsSale(QString from, QString to);

    // Reports laid out with the business profile, built off the window's thread with progress
    // and Cancel (DocumentBuild): the P&L of the figures held (by item for a day, else by
    // date), and the demand status of the rows last read.
    QFuture<QByteArray> pnlReportPdf(const QString &title) const;
    QFuture<QByteArray> demandStatusPdf(const QString &period) const;

signals:
    void changed();

private:
    DateRangeMode mode_ = DateRangeMode::Today;
    std::optional<DateRangeMode> pendingMode_;
    QString fromDate_;
    QString toDate_;
    std::optional<DashboardStats> stats_;
    QList<PnlItemRow> pnlRows_;
    QList<DemandVsSaleRow> demandVsSale_;
    bool loading_ = false;
    QString error_;
    quint64 request_ = 0;
};
