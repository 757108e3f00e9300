#pragma once

#include "models/business.h"
#include "models/day_close.h"
#include "models/buyer_account.h"
#include "models/demand_entry.h"
#include "models/inventory_entry.h"
#include "models/purchase.h"
#include "models/receipt.h"
#include "models/report_records.h"
#include "models/sale.h"
#include "models/sale_payment.h"
#include "models/sale_log.h"
#include "models/suggestion.h"

#include <QByteArray>
#include <QException>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A document could not be built (the fonts could not be loaded or the writer failed).
class PdfError : public QException
{
public:
    explicit PdfError(const QString &message);

    QString message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    PdfError *clone() const override { return new PdfError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

// A build stopped because its progress callback asked it to.
class PdfCancelled final : public PdfError
{
public:
    PdfCancelled();

    void raise() const override { throw *this; }
    PdfCancelled *clone() const override { return new PdfCancelled(*this); }
};

// Told the page being laid out (from 1) and the share of the document done (0 to 1) as each
// page begins; returning false stops the build with PdfCancelled.
using PdfProgress = std::function<bool(int page, double done)>;

// Lays out records that the caller has already loaded into finished PDF files (A4, Noto Sans
// Regular and Bold embedded). Never reads the store, never prints or saves; holds no state, so
// documents may be built on any thread. Every operation throws PdfError on failure. A report
// given `progress` tells it of each page and stops when it answers false.
class PdfService final
{
public:
    static PdfService &instance();

    // Both copies of one transaction's receipt; lines holds at least one line.
    // With how it was paid under the total, when the payment has parts. A Regular shop's sale
    // that charged GST is a "Tax Invoice" ("ORIGINAL FOR RECIPIENT", "DUPLICATE FOR SUPPLIER"),
    // a Composition shop's a "Bill of Supply"; `details` gives the buyer's address and the MRPs.
    QByteArray generateReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                               const SalePayments &payment = {}, const ReceiptDetails &details = {}) const;
    // One copy of a transaction's receipt for a roll printer `widthMm` wide (80 or 58): a
    // single page as long as its content, with how the sale was paid; with the GSTIN, each
    // line's GST rate and the tax by rate for a Regular shop.
    QByteArray generateRollReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                                   const SalePayments &payment, double widthMm,
                                   const ReceiptDetails &details = {}) const;
    // The same document from transactions already grouped.
    // `period` names the days the log covers after its title; empty for the whole log.
    QByteArray generateSalesLogReport(const QList<SaleTransaction> &transactions,
                                      const std::optional<Business> &business, const PdfProgress &progress = {},
                                      const QString &period = {}) const;
    QByteArray generateInventoryReport(const QList<InventoryEntry> &rows, const std::optional<Business> &business,
                                       const PdfProgress &progress = {}) const;
    QByteArray generateSuggestedPurchases(const QList<Suggestion> &lines, const std::optional<Business> &business,
                                          const PdfProgress &progress = {}) const;
    QByteArray generateConsolidatedPurchases(const QList<Purchase> &purchases, const std::optional<Business> &business,
                                             const PdfProgress &progress = {}) const;
    QByteArray generateDashboardDateWise(const QList<DailyStat> &dailyStats, const std::optional<Business> &business,
                                         const QString &title, const PdfProgress &progress = {}) const;
    QByteArray generateDashboardItemWise(const QList<PnlItemRow> &pnlRows, const std::optional<Business> &business,
                                         const QString &title, const PdfProgress &progress = {}) const;
    QByteArray generateConsolidatedDemandReport(const QList<DemandEntry> &entries,
                                                const std::optional<Business> &business,
                                                const PdfProgress &progress = {}) const;
    // "Day Close Z-12 — 15 Dec 2026": the day's takings and payments per mode, the drawer as
    // expected and as counted, who closed the day and when. With `showCounter` (a shop of
    // several counters), the counter it closed: "Day Close Z-12 — Counter 2 — 15 Dec 2026".
    QByteArray generateDayClose(const DayClose &close, const std::optional<Business> &business,
                                bool showCounter = false) const;
    // The list of closes, newest first as given, with the total of their differences; with
    // `showCounters`, a column of the counter each closed.
    QByteArray generateDayClosesReport(const QList<DayClose> &closes, const std::optional<Business> &business,
                                       const PdfProgress &progress = {}, bool showCounters = false) const;
    // "Shop Close — 15 Dec 2026": every counter's close of the day side by side, and the shop's
    // sum of each figure.
    QByteArray generateShopClose(const ShopClose &close, const std::optional<Business> &business) const;
    QByteArray generateDemandStatusReport(const QList<DemandVsSaleRow> &rows, const std::optional<Business> &business,
                                          const QString &period, const PdfProgress &progress = {}) const;
    // Buyers who owe, oldest unpaid first, with their balances by age and the totals.
    QByteArray generateDuesReport(const DuesReport &report, const std::optional<Business> &business,
                                  const PdfProgress &progress = {}) const;

    // The family name of the embedded typeface; loads both faces on first use.
    static QString fontFamily();
    // The embedded typeface of the signs the first lacks (the minus sign of "Round off −0.40"),
    // so that no document takes them from whatever font the machine has.
    static QString symbolFamily();

private:
    PdfService() = default;
};
