#pragma once

#include "models/cash_movement.h"
#include "models/exchange.h"
#include "models/sale_return.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <optional>

// Returns against a receipt and cash put into or taken out of the drawer. The holder stamps the
// signed-in user on what it writes; changed() follows every return and movement written.
class ReturnProvider final : public QObject
{
    Q_OBJECT

public:
    explicit ReturnProvider(QObject *parent = nullptr);

    // The lines of the sale with what is still returnable of each; refused for a number that
    // names no sale.
    QCoro::Task<ReturnForm> returnForm(QString transactionId);
    // Writes the return as the signed-in user (an admin's signature given where the rules ask it).
    QCoro::Task<SaleReturn> addReturn(SaleReturnRequest request);
    // Writes an exchange as the signed-in user: the return, then the new sale paid by its refund
    // and `difference` (ReturnService::addExchange). `saleSignature` is an admin's word for the
    // new sale's discount or price below cost; only an admin lets its credit past the limit.
    QCoro::Task<Exchange> addExchange(ExchangeRequest request,
                                      std::optional<SaleSignature> saleSignature = std::nullopt);
    QCoro::Task<std::optional<SaleReturn>> findReturn(QString returnNumber);
    // "Credit Note CN-…" on the paper the receipts are printed on; marked "Reprint" when printed
    // again after the return.
    QCoro::Task<QByteArray> creditNotePdf(SaleReturn note, bool reprint = false);
    // The return a sale was taken in exchange for, if any.
    QCoro::Task<std::optional<SaleReturn>> exchangedFor(QString transactionId);

    // The days after a sale within which an operator takes goods back alone; admins set them.
    QCoro::Task<int> operatorReturnDays();
    QCoro::Task<> setOperatorReturnDays(int days);

    QCoro::Task<CashMovement> addCashMovement(CashDirection direction, qint64 amountPaise, QString reason);

signals:
    void changed();
};
