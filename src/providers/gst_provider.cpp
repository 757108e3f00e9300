#include "providers/gst_provider.h"

#include "models/store_error.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/gst_return_service.h"
#include "services/gst_summary_pdf.h"

#include <QPromise>
#include <QtConcurrent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

template <typename T> QFuture<T> refused(const StoreError &error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

} // namespace

GstProvider::GstProvider(QObject *parent) : QObject(parent)
{
}

QFuture<QStringList> GstProvider::exportGstr1(QDate month, QString folder) const
{
    try {
        Providers::auth().requireAdmin();
    } catch (const StoreError &e) {
        return refused<QStringList>(e);
    }
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    promise->setProgressRange(0, 7);
    QFuture<QStringList> future = promise->future();
    // The reads' thread reads the month and writes the files; the window only watches.
    (void)DatabaseService::instance().read([promise, month, folder](StoreConnection &) {
        try {
            const QStringList paths =
                GstReturnService::instance().writeGstr1(month, folder, [&promise](int done, int steps) {
                    promise->setProgressRange(0, steps);
                    promise->setProgressValue(done);
                    return !promise->isCanceled();
                });
            promise->addResult(paths);
        } catch (const StoreError &e) {
            if (!promise->isCanceled())
                promise->setException(e);
        }
        promise->finish();
    });
    return future;
}

QFuture<QByteArray> GstProvider::taxSummaryPdf(QDate month) const
{
    try {
        Providers::auth().requireAdmin();
    } catch (const StoreError &e) {
        return refused<QByteArray>(e);
    }
    return QtConcurrent::run([month](QPromise<QByteArray> &promise) {
        try {
            // This worker waits for the reads' thread; the window waits for neither.
            const auto [summary, business] = DatabaseService::instance()
                                                 .read([month](StoreConnection &) {
                                                     return std::pair{GstReturnService::instance().taxSummary(month),
                                                                      BusinessService::instance().getBusiness()};
                                                 })
                                                 .result();
            if (!promise.isCanceled())
                promise.addResult(gstTaxSummaryPdf(summary, business));
        } catch (const StoreError &e) {
            promise.setException(e);
        } catch (const std::exception &e) {
            promise.setException(StoreError(QString::fromUtf8(e.what())));
        }
    });
}
