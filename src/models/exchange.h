#pragma once

#include "models/pricing.h"
#include "models/sale.h"
#include "models/sale_payment.h"
#include "models/sale_return.h"

#include <QList>
#include <QString>

#include <optional>

// The new sale of an exchange: the cart as the till sends it, and how the buyer pays what it
// costs past the refund (no parts when the refund covers it).
struct ExchangeSaleRequest
{
    std::optional<qint64> buyerId;
    QString buyerName;
    QList<SaleLineItem> lines;
    QString notes;
    SalePayments difference;
    bool allowOverLimit = false;
    Discount billDiscount;
    std::optional<qint64> signedBy; // an admin's id for a discount past the limit or below cost
};

// Goods given back and new goods taken in one step: a return and a sale written together.
struct ExchangeRequest
{
    SaleReturnRequest giveBack; // its refund mode, when set, is how a refund due is paid out
    ExchangeSaleRequest sale;
};

// One line given back, as the till shows it before the exchange is written.
struct GivenBackLine
{
    QString itemName;
    QString itemUnit;
    double quantity = 0.0;
    qint64 refundPaise = 0;
};

// The return half of an exchange as chosen on the return form, before anything is written: the
// request, and its lines and refund worked as the return service works them (each line's share
// of what it was charged, the bill's round-off when nothing of the sale is left).
struct ExchangeGiveBack
{
    SaleReturnRequest request;
    std::optional<qint64> buyerId;
    QString buyerName;
    QList<GivenBackLine> lines;
    qint64 refundPaise = 0;
};

ExchangeGiveBack giveBackOf(const ReturnForm &form, const SaleReturnRequest &request);

// "Exchange against CN-…" on the new sale's papers, "Exchange for DS-…" on the credit note's.
QString exchangeAgainstText(const QString &returnNumber);
QString exchangeForText(const QString &transactionId);

// What an exchange wrote: the return, naming the sale, and the sale's lines.
struct Exchange
{
    SaleReturn giveBack;
    QList<Sale> sale;

    // The new sale's total, the refund settled by it, and what is left: above zero the buyer
    // paid it, below zero it was refunded.
    qint64 saleTotalPaise() const;
    qint64 settledPaise() const;
    qint64 differencePaise() const { return saleTotalPaise() - giveBack.refundPaise; }
};
