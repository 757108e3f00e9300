#include "providers/document_build.h"

#include "models/store_error.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/pdf_service.h"

#include <QPromise>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace DocumentBuild {

namespace {
std::function<void(int)> &pageHook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void setPageHook(std::function<void(int page)> hook)
{
    pageHook() = std::move(hook);
}

QFuture<QByteArray> start(Layout layout)
{
    return QtConcurrent::run([layout = std::move(layout)](QPromise<QByteArray> &promise) {
        promise.setProgressRange(0, ProgressRange);
        try {
            // This worker waits for the store thread; the window waits for neither.
            const std::optional<Business> business =
                DatabaseService::instance().run([] { return BusinessService::instance().getBusiness(); }).result();
            if (promise.isCanceled())
                return;
            const QByteArray pdf = layout(business, [&promise, hook = pageHook()](int page, double done) {
                if (hook)
                    hook(page);
                const int value = int(std::lround(std::clamp(done, 0.0, 1.0) * ProgressRange));
                promise.setProgressValueAndText(value, QString::number(page));
                return !promise.isCanceled();
            });
            promise.addResult(pdf);
        } catch (const PdfCancelled &) {
            // Asked for by cancelling the future: nothing to report.
        } catch (const StoreError &e) {
            promise.setException(e);
        } catch (const std::exception &e) {
            promise.setException(StoreError(QString::fromUtf8(e.what())));
        }
    });
}

} // namespace DocumentBuild
