#pragma once

#include "models/item.h"
#include "models/purchase.h"

#include <QList>
#include <QString>

// The one pricing rule of a sale line and of a bill: the till shows what these return and the
// sale service computes them again from the stored item and lot before it writes a sale.
//
// Every figure is whole paise and every rounding is half away from zero. Tax rates and
// percentages are hundredths of a percent (1800 is 18 %, 25 is 0.25 %), so that the rules below
// are worked in integers and leave no residue of a double.

enum class GstRegistration { NotRegistered, Regular, Composition };

// What the shop's GST registration asks of a bill.
struct TaxSettings
{
    GstRegistration registration = GstRegistration::NotRegistered;
    QString shopState;     // two-digit state code of the shop, "29"
    QString placeOfSupply; // the buyer's state code when known; empty: the shop's own

    // Only a Regular shop charges GST; a Composition shop issues a bill of supply without tax.
    bool chargesTax() const { return registration == GstRegistration::Regular; }
    // The buyer's state when known, else the shop's.
    QString supplyState() const;
    // CGST and SGST within the shop's state, IGST to another state.
    bool isInterState() const;
};

// A line's or a bill's discount, as the person at the till typed it.
struct Discount
{
    enum class Kind { None, Percent, Amount };
    Kind kind = Kind::None;
    qint64 value = 0; // Percent: hundredths of a percent; Amount: paise

    static Discount percent(qint64 hundredths) { return {Kind::Percent, hundredths}; }
    static Discount amount(qint64 paise) { return {Kind::Amount, paise}; }
    bool isNone() const { return kind == Kind::None || value == 0; }
    // The discount on `basePaise`: a percent rounded to paise, an amount as it is.
    qint64 paiseOf(qint64 basePaise) const;
};

// Every figure of one priced line, in paise.
struct PricedLine
{
    double quantity = 0.0;
    // The rule's price per unit in rupees, unrounded, as sale_price_per_unit keeps it: by
    // margin it is the lot's price × (1 + margin / 100); fixed, the item's price.
    double rate = 0.0;
    qint64 listRatePaise = 0;     // that price rounded to paise, as shown
    qint64 listAmountPaise = 0;   // quantity × rate, rounded to paise once
    qint64 lineDiscountPaise = 0; // the line's own discount
    qint64 billDiscountPaise = 0; // its share of the bill's discount
    qint64 taxablePaise = 0;      // the value of supply: what is left after discounts, without GST
    int taxRateBp = 0;            // 0 where no GST is charged
    bool charged = false;         // GST was charged on the line (a Regular shop)
    bool inclusive = false;       // the price included the GST
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
    qint64 amountPaise = 0; // what the buyer pays for the line: taxable value + tax
    QString hsn;
    qint64 costPaise = 0; // quantity × the lot's price, rounded to paise
    std::optional<qint64> mrpPaise;

    qint64 discountPaise() const { return lineDiscountPaise + billDiscountPaise; }
    qint64 taxPaise() const { return cgstPaise + sgstPaise + igstPaise; }
    // Sold for less than the lot cost, once the discounts are off (needs an admin's word).
    bool isBelowCost() const { return taxablePaise < costPaise; }
    // The buyer pays more than quantity × MRP.
    bool isAboveMrp() const;
    // Within a discount limit (hundredths of a percent of the list amount).
    bool isDiscountWithin(qint64 limitBp) const;
};

// A line of a bill before pricing.
struct BillLine
{
    Item item;
    PurchaseLot lot;
    double quantity = 0.0;
    Discount discount;
};

// Taxable value and tax of one GST rate on a bill, for the summary by rate.
struct RateSummary
{
    int taxRateBp = 0;
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
};

struct PricedBill
{
    QList<PricedLine> lines;
    qint64 billDiscountPaise = 0; // the bill's own discount, the sum of the lines' shares
    qint64 linesTotalPaise = 0;   // the sum of the lines' amounts
    qint64 roundOffPaise = 0;     // to the rupee when the shop rounds its bills, else 0
    qint64 totalPaise = 0;        // linesTotal + roundOff: what the buyer pays

    qint64 listTotalPaise() const;
    qint64 discountTotalPaise() const;
    qint64 taxableTotalPaise() const;
    qint64 taxTotalPaise() const;
    // The lines that charged GST, by rate from the lowest.
    QList<RateSummary> byRate() const;
};

// The price per unit the rule gives, in rupees: by margin, the lot's price × (1 + margin / 100)
// as it always was; fixed, the item's fixed price (by margin when the item has none).
double listRate(const Item &item, const PurchaseLot &lot);

// Prices one line. `extraDiscountPaise` is its share of a bill's discount, taken off after the
// line's own. A discount larger than what is left is capped there (lineDiscountError says so).
PricedLine priceLine(const Item &item, const PurchaseLot &lot, double quantity, const Discount &discount,
                     const TaxSettings &tax, qint64 extraDiscountPaise = 0);

// Prices a bill: each line on its own, then the bill's discount spread over the lines in
// proportion to their amounts after their own discounts, by the largest remainder in paise
// (the shares add up to the discount exactly), and the tax of each line worked on what is left.
// With `roundToRupee` the bill's total is rounded to the rupee and the difference is its own figure.
PricedBill priceBill(const QList<BillLine> &lines, const Discount &billDiscount, const TaxSettings &tax,
                     bool roundToRupee);

// `totalPaise` spread over `weights` (each ≥ 0) in proportion, by the largest remainder: the
// parts add up to the total exactly; ties go to the earlier weight.
QList<qint64> spreadByLargestRemainder(qint64 totalPaise, const QList<qint64> &weights);

// Tax figures of one amount at one rate; the rules of the invoice.
// A price including GST: taxable = round(amount × 100 / (100 + r)).
qint64 taxableOfInclusive(qint64 amountPaise, int rateBp);
// A price without GST: tax = round(taxable × r / 100).
qint64 taxOfExclusive(qint64 taxablePaise, int rateBp);
// Within the state: CGST = round(tax / 2); SGST is the rest.
qint64 cgstOf(qint64 taxPaise);
// Rounding of a bill to the rupee: the round-off to add (−49 to +50 paise).
qint64 roundOffToRupee(qint64 totalPaise);

// Why a discount cannot be given on `listAmountPaise`, or nothing.
QString lineDiscountError(const Discount &discount, qint64 listAmountPaise);
// "Toor Dal: ₹112.00 is above its MRP of ₹110.00", or nothing when the line is within its MRP.
QString mrpError(const QString &itemName, const PricedLine &line);

// The GST rates an item may be given, lowest first; 12 % and 28 % are kept for old lines only.
const QList<int> &offeredGstRatesBp();
bool isKnownGstRateBp(int rateBp);
// "18 %", "0.25 %"
QString gstRateText(int rateBp);

// A rupee amount as typed in a form ("112", "112.5", "1,120.00") in paise; none when the text is
// empty, not a number, below zero or has more than two decimals.
std::optional<qint64> paiseFromText(const QString &text);
// A percent as typed ("5", "2.5", "0.25") in hundredths of a percent; none as above.
std::optional<qint64> hundredthsFromText(const QString &text);
// The paise as a form shows them: "112.50".
QString paiseText(qint64 paise);

QString registrationKey(GstRegistration registration);
GstRegistration registrationFromKey(const QString &key);
// "Not registered", "Regular", "Composition"
QString registrationLabel(GstRegistration registration);
