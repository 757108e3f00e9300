#include "providers/dashboard_provider.h"

#include "providers/document_build.h"
#include "services/database_service.h"
#include "services/pdf_service.h"
#include "services/report_service.h"
#include "utils/date_utils.h"

#include <QCoroFuture>
#include <QPointer>

#include <utility>

namespace {
struct RangeFigures
{
    DashboardStats stats;
    QList<PnlItemRow> pnlRows;
};
} // namespace

DashboardProvider::DashboardProvider(QObject *parent)
    : QObject(parent), fromDate_(todayStr()), toDate_(fromDate_)
{
}

QCoro::Task<> DashboardProvider::loadStats(std::optional<DateRangeMode> mode, const QString &fromRef,
                                           const QString &toRef)
{
    // The range asked for becomes the holder's only with its figures: a failed load leaves the
    // previous range, its figures and their titles together.
    DateRangeMode wanted = mode_;
    QString from = fromDate_, to = toDate_;
    if (mode) {
        wanted = *mode;
        if (wanted == DateRangeMode::Today) {
            from = to = todayStr();
        } else if (wanted == DateRangeMode::ThisMonth) {
            from = monthStartStr();
            to = monthEndStr();
        } else if (!fromRef.isEmpty()) {
            from = fromRef;
            to = toRef;
        }
    }
    const quint64 request = ++request_;
    loading_ = true;
    pendingMode_ = wanted;
    emit changed();

    QPointer<DashboardProvider> self(this);
    auto future = DatabaseService::instance().attempt([from, to] {
        auto [stats, pnlRows] = ReportService::instance().getDashboard(from, to);
        return RangeFigures{std::move(stats), std::move(pnlRows)};
    });
    StoreOutcome<RangeFigures> outcome = co_await future;
    if (!self)
        co_return;
    // A later request owns the state now: this one's figures or failure belong to a range no
    // longer asked for.
    if (request != request_)
        co_return;
    loading_ = false;
    pendingMode_.reset();
    if (outcome.ok()) {
        mode_ = wanted;
        fromDate_ = from;
        toDate_ = to;
        stats_ = std::move(outcome.value->stats);
        pnlRows_ = std::move(outcome.value->pnlRows);
        error_.clear();
    } else {
        error_ = outcome.error;
    }
    emit changed();
    if (!outcome.ok())
        throw StoreError(outcome.error);
}

QCoro::Task<QList<DemandVsSaleRow>> DashboardProvider::getDemandVsSale(QString from, QString to)
{
    QPointer<DashboardProvider> self(this);
    auto future =
        DatabaseService::instance().run([from, to] { return ReportService::instance().getDemandVsSale(from, to); });
    QList<DemandVsSaleRow> rows = co_await future;
    if (self)
        demandVsSale_ = rows;
    co_return rows;
}

QFuture<QByteArray> DashboardProvider::pnlReportPdf(const QString &title) const
{
    const bool byItem = pnlByItem();
    return DocumentBuild::start([byItem, rows = pnlRows_, days = stats_ ? stats_->dailyStats : QList<DailyStat>{},
                                 title](const std::optional<Business> &business, const PdfProgress &progress) {
        return byItem ? PdfService::instance().generateDashboardItemWise(rows, business, title, progress)
                      : PdfService::instance().generateDashboardDateWise(days, business, title, progress);
    });
}

QFuture<QByteArray> DashboardProvider::demandStatusPdf(const QString &period) const
{
    return DocumentBuild::start(
        [rows = demandVsSale_, period](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateDemandStatusReport(rows, business, period, progress);
        });
}
