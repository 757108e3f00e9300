#include "providers/return_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/business_service.h"
#include "services/cash_drawer_service.h"
#include "services/credit_note_pdf.h"
#include "services/database_service.h"
#include "services/return_service.h"
#include "services/sale_service.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

ReturnProvider::ReturnProvider(QObject *parent) : QObject(parent)
{
}

QCoro::Task<ReturnForm> ReturnProvider::returnForm(QString transactionId)
{
    auto future = DatabaseService::instance().run(
        [transactionId] { return ReturnService::instance().returnForm(transactionId); });
    co_return co_await future;
}

QCoro::Task<SaleReturn> ReturnProvider::addReturn(SaleReturnRequest request)
{
    request.returnedBy = Providers::auth().signedInId();
    auto future = DatabaseService::instance().run([request] { return ReturnService::instance().addReturn(request); });
    const SaleReturn written = co_await future;
    emit changed();
    co_return written;
}

QCoro::Task<Exchange> ReturnProvider::addExchange(ExchangeRequest request, std::optional<SaleSignature> saleSignature)
{
    request.giveBack.returnedBy = Providers::auth().signedInId();
    if (request.sale.allowOverLimit)
        Providers::auth().requireAdmin();
    request.sale.signedBy.reset();
    auto future = DatabaseService::instance().run([request, saleSignature = std::move(saleSignature)]() mutable {
        if (saleSignature) {
            request.sale.signedBy = SaleService::instance().signerOf(*saleSignature);
            saleSignature.reset();
        }
        return ReturnService::instance().addExchange(request);
    });
    const Exchange written = co_await future;
    emit changed();
    co_return written;
}

QCoro::Task<std::optional<SaleReturn>> ReturnProvider::exchangedFor(QString transactionId)
{
    auto future = DatabaseService::instance().run(
        [transactionId] { return ReturnService::instance().exchangedFor(transactionId); });
    co_return co_await future;
}

QCoro::Task<std::optional<SaleReturn>> ReturnProvider::findReturn(QString returnNumber)
{
    auto future =
        DatabaseService::instance().run([returnNumber] { return ReturnService::instance().findReturn(returnNumber); });
    co_return co_await future;
}

QCoro::Task<QByteArray> ReturnProvider::creditNotePdf(SaleReturn note, bool reprint)
{
    auto future = DatabaseService::instance().run([note, reprint] {
        const std::optional<Business> business = BusinessService::instance().getBusiness();
        const ReceiptPaper paper =
            receiptPaperFromKey(DatabaseService::instance().getSetting(ReceiptPaperSetting).value_or(QString()));
        return ::creditNotePdf(note, business, paper, reprint);
    });
    co_return co_await future;
}

QCoro::Task<int> ReturnProvider::operatorReturnDays()
{
    auto future = DatabaseService::instance().run([] { return ReturnService::instance().operatorReturnDays(); });
    co_return co_await future;
}

QCoro::Task<> ReturnProvider::setOperatorReturnDays(int days)
{
    Providers::auth().requireAdmin();
    auto future = DatabaseService::instance().run([days] { ReturnService::instance().setOperatorReturnDays(days); });
    co_await future;
}

QCoro::Task<CashMovement> ReturnProvider::addCashMovement(CashDirection direction, qint64 amountPaise, QString reason)
{
    const qint64 movedBy = Providers::auth().signedInId();
    auto future = DatabaseService::instance().run(
        [=] { return CashDrawerService::instance().addMovement(direction, amountPaise, reason, movedBy); });
    const CashMovement written = co_await future;
    emit changed();
    co_return written;
}
