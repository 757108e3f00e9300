// fromMap of every record: keys, defaults and conversions in one place.
#include "models/app_user.h"
#include "models/business.h"
#include "models/buyer.h"
#include "models/demand_entry.h"
#include "models/inventory_entry.h"
#include "models/item.h"
#include "models/partner.h"
#include "models/purchase.h"
#include "models/purchase_return.h"
#include "models/sale.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QtNumeric>
#include "utils/money.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QStringList &itemUnits()
{
    static const QStringList units{u"Nos"_s, u"kg"_s,   u"lt"_s,    u"g"_s,    u"ml"_s,
                                   u"pack"_s, u"box"_s, u"dozen"_s, u"pair"_s, u"set"_s};
    return units;
}

Item Item::fromMap(const Row &r)
{
    Item i;
    i.id = r.toInt(u"id"_s);
    i.name = r.toText(u"name"_s);
    i.description = r.toText(u"description"_s);
    i.unit = r.toText(u"unit"_s);
    i.profitMargin = r.toReal(u"profit_margin"_s);
    i.isActive = r.toFlag(u"is_active"_s);
    i.createdAt = r.toText(u"created_at"_s);
    i.updatedAt = r.toText(u"updated_at"_s);
    i.code = r.toText(u"code"_s);
    if (!r.isNull(u"lead_days"_s))
        i.leadDays = int(r.toInt(u"lead_days"_s));
    if (!r.isNull(u"cover_days"_s))
        i.coverDays = int(r.toInt(u"cover_days"_s));
    i.priceMode = priceModeFromKey(r.toText(u"price_mode"_s));
    i.fixedPricePaise = r.toOptionalInt(u"fixed_price_paise"_s);
    i.mrpPaise = r.toOptionalInt(u"mrp_paise"_s);
    i.hsn = r.toText(u"hsn"_s);
    i.gstRateBp = int(r.toInt(u"gst_rate_bp"_s));
    i.priceIncludesGst = r.toFlag(u"price_includes_gst"_s);
    return i;
}

QString priceModeLabel(PriceMode mode)
{
    return mode == PriceMode::Fixed ? u"Fixed price"_s : u"By margin on the lot's cost"_s;
}

QString priceModeKey(PriceMode mode)
{
    return mode == PriceMode::Fixed ? u"fixed"_s : u"margin"_s;
}

PriceMode priceModeFromKey(const QString &key)
{
    return key == u"fixed" ? PriceMode::Fixed : PriceMode::ByMargin;
}

QString hsnError(const QString &raw)
{
    const QString hsn = raw.trimmed();
    if (hsn.isEmpty())
        return {};
    const bool digits = std::all_of(hsn.cbegin(), hsn.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || (hsn.size() != 4 && hsn.size() != 6 && hsn.size() != 8))
        return u"An HSN code has 4, 6 or 8 digits"_s;
    return {};
}

QString itemCodeError(const QString &raw)
{
    const QString code = raw.trimmed();
    if (code.size() > MaxItemCodeLength)
        return u"A code has at most %1 characters"_s.arg(MaxItemCodeLength);
    for (const QChar c : code)
        if (!(c == u'-' || (c.unicode() < 128 && c.isLetterOrNumber())))
            return u"A code has only letters, digits and -"_s;
    return {};
}

QString profitMarginError(double margin)
{
    if (!std::isfinite(margin) || margin < 0)
        return u"Enter a valid positive number"_s;
    if (margin > MaxProfitMargin)
        return u"At most %1%"_s.arg(formatCount(qint64(MaxProfitMargin)));
    return {};
}

MarginText readProfitMargin(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> margin = readNumber(text, NumberRange::Any);
    if (!margin)
        return {0.0, profitMarginError(qQNaN())};
    return {*margin, profitMarginError(*margin)};
}

double lotRemaining(double quantity, double sold, double loss, double returned)
{
    return std::max(0.0, quantity - sold - loss - returned);
}

double Purchase::remainingQty() const
{
    return lotRemaining(quantity, soldQty, lossQty, returnQty);
}

Purchase Purchase::fromMap(const Row &r)
{
    Purchase p;
    p.id = r.toInt(u"id"_s);
    p.itemId = r.toInt(u"item_id"_s);
    p.itemName = r.toText(u"item_name"_s);
    p.itemUnit = r.toText(u"item_unit"_s);
    p.quantity = r.toReal(u"quantity"_s);
    p.purchasePrice = r.toReal(u"purchase_price"_s);
    p.purchaseDate = r.toText(u"purchase_date"_s);
    p.supplier = r.toOptionalText(u"supplier"_s);
    p.notes = r.toOptionalText(u"notes"_s);
    p.createdBy = r.toInt(u"created_by"_s);
    p.createdAt = r.toText(u"created_at"_s);
    p.soldQty = r.toReal(u"sold_qty"_s);
    p.lossQty = r.toReal(u"loss_qty"_s);
    p.returnQty = r.toReal(u"return_qty"_s);
    p.isArchived = r.toFlag(u"is_archived"_s);
    p.expiryDate = r.toText(u"expiry_date"_s);
    if (!r.isNull(u"gst_rate_bp"_s))
        p.gstRateBp = int(r.toInt(u"gst_rate_bp"_s));
    p.gstPaise = r.toOptionalInt(u"gst_paise"_s);
    return p;
}

double PurchaseLot::remainingQty() const
{
    return lotRemaining(quantity, soldQty, lossQty, returnQty);
}

PurchaseLot PurchaseLot::fromMap(const Row &r)
{
    PurchaseLot l;
    l.id = r.toInt(u"id"_s);
    l.itemId = r.toInt(u"item_id"_s);
    l.quantity = r.toReal(u"quantity"_s);
    l.purchasePrice = r.toReal(u"purchase_price"_s);
    l.purchaseDate = r.toText(u"purchase_date"_s);
    l.supplier = r.toText(u"supplier"_s);
    l.unit = r.toText(u"unit"_s);
    l.soldQty = r.toReal(u"sold_qty"_s);
    l.lossQty = r.toReal(u"loss_qty"_s);
    l.returnQty = r.toReal(u"return_qty"_s);
    l.expiryDate = r.toText(u"expiry_date"_s);
    return l;
}

ExpiryState expiryState(const QString &expiryDate, const QDate &today, int warningDays)
{
    const QDate date = QDate::fromString(expiryDate, Qt::ISODate);
    if (!date.isValid())
        return ExpiryState::NoDate;
    if (date < today)
        return ExpiryState::Expired;
    return date <= today.addDays(warningDays) ? ExpiryState::Expiring : ExpiryState::Fresh;
}

bool isExpired(const QString &expiryDate, const QDate &today)
{
    const QDate date = QDate::fromString(expiryDate, Qt::ISODate);
    return date.isValid() && date < today;
}

QString expiredLotMessage(const QString &expiryDate)
{
    return u"This lot expired on %1"_s.arg(formatDate(expiryDate));
}

PurchaseReturn PurchaseReturn::fromMap(const Row &r)
{
    PurchaseReturn p;
    p.id = r.toInt(u"id"_s);
    p.purchaseId = r.toInt(u"purchase_id"_s);
    p.itemId = r.toInt(u"item_id"_s);
    p.itemName = r.toText(u"item_name"_s);
    p.itemUnit = r.toText(u"item_unit"_s);
    p.returnQty = r.toReal(u"return_qty"_s);
    p.returnDate = r.toText(u"return_date"_s);
    p.reason = r.toText(u"reason"_s);
    p.returnedBy = r.toInt(u"returned_by"_s);
    p.returnedByName = r.toText(u"returned_by_name"_s);
    p.createdAt = r.toText(u"created_at"_s);
    return p;
}

Sale Sale::fromMap(const Row &r)
{
    Sale s;
    s.id = r.toInt(u"id"_s);
    s.itemId = r.toInt(u"item_id"_s);
    s.itemName = r.toText(u"item_name"_s);
    s.itemUnit = r.toText(u"item_unit"_s);
    s.quantity = r.toReal(u"quantity"_s);
    s.salePricePerUnit = r.toReal(u"sale_price_per_unit"_s);
    s.purchasePriceRef = r.toReal(u"purchase_price_ref"_s);
    s.marginUsed = r.toReal(u"margin_used"_s);
    s.saleDate = r.toText(u"sale_date"_s);
    s.receiptNumber = r.toText(u"receipt_number"_s);
    s.transactionId = r.isNull(u"transaction_id"_s) ? s.receiptNumber : r.toText(u"transaction_id"_s);
    s.notes = r.toText(u"notes"_s);
    s.soldBy = r.toInt(u"sold_by"_s);
    s.soldByName = r.toText(u"sold_by_name"_s);
    s.purchaseId = r.toOptionalInt(u"purchase_id"_s);
    s.buyerId = r.toOptionalInt(u"buyer_id"_s);
    s.buyerName = r.toText(u"buyer_name"_s);
    s.createdAt = r.toText(u"created_at"_s);
    s.listRatePaise = r.toOptionalInt(u"list_rate_paise"_s);
    s.discountPaise = r.toOptionalInt(u"discount_paise"_s);
    s.billDiscountPaise = r.toOptionalInt(u"bill_discount_paise"_s);
    s.taxablePaise = r.toOptionalInt(u"taxable_paise"_s);
    if (!r.isNull(u"tax_rate_bp"_s))
        s.taxRateBp = int(r.toInt(u"tax_rate_bp"_s));
    s.cgstPaise = r.toOptionalInt(u"cgst_paise"_s);
    s.sgstPaise = r.toOptionalInt(u"sgst_paise"_s);
    s.igstPaise = r.toOptionalInt(u"igst_paise"_s);
    s.storedAmountPaise = r.toOptionalInt(u"amount_paise"_s);
    s.roundOffPaise = r.toOptionalInt(u"round_off_paise"_s);
    s.hsn = r.toText(u"hsn"_s);
    s.placeOfSupply = r.toText(u"place_of_supply"_s);
    s.buyerGstin = r.toText(u"buyer_gstin"_s);
    s.signedBy = r.toOptionalInt(u"signed_by"_s);
    return s;
}

qint64 Sale::amountPaise() const
{
    return storedAmountPaise.value_or(lineAmountPaise(quantity, salePricePerUnit));
}

qint64 Sale::taxableValuePaise() const
{
    return taxablePaise.value_or(amountPaise());
}

DemandEntry DemandEntry::fromMap(const Row &r)
{
    DemandEntry d;
    d.id = r.toInt(u"id"_s);
    d.itemId = r.toInt(u"item_id"_s);
    d.itemName = r.toText(u"item_name"_s);
    d.itemUnit = r.toText(u"item_unit"_s);
    d.demandDate = r.toText(u"demand_date"_s);
    d.quantity = r.toReal(u"quantity"_s);
    d.buyerId = r.toOptionalInt(u"buyer_id"_s);
    d.buyerName = r.toText(u"buyer_name"_s);
    d.notes = r.toText(u"notes"_s);
    d.recordedBy = r.toInt(u"recorded_by"_s);
    d.recordedByName = r.toText(u"recorded_by_name"_s);
    d.createdAt = r.toText(u"created_at"_s);
    d.isApproved = r.toFlag(u"is_approved"_s);
    d.approvedBy = r.toOptionalInt(u"approved_by"_s);
    d.approvedByName = r.toText(u"approved_by_name"_s);
    d.approvedAt = r.toOptionalText(u"approved_at"_s);
    d.isConverted = r.toFlag(u"is_converted"_s);
    d.convertedBy = r.toOptionalInt(u"converted_by"_s);
    d.convertedAt = r.toOptionalText(u"converted_at"_s);
    return d;
}

InventoryEntry InventoryEntry::fromMap(const Row &r)
{
    InventoryEntry e;
    e.itemId = r.toInt(u"item_id"_s);
    e.itemName = r.toText(u"item_name"_s);
    e.unit = r.toText(u"unit"_s);
    e.totalPurchased = r.toReal(u"total_purchased"_s);
    e.totalSold = r.toReal(u"total_sold"_s);
    e.totalDamaged = r.toReal(u"total_damaged"_s);
    e.totalReturned = r.toReal(u"total_returned"_s);
    e.totalExpired = r.toReal(u"total_expired"_s);
    e.latestPurchasePrice = r.toReal(u"latest_purchase_price"_s);
    e.profitMargin = r.toOptionalReal(u"profit_margin"_s);
    return e;
}

Buyer Buyer::fromMap(const Row &r)
{
    Buyer b;
    b.id = r.toInt(u"id"_s);
    b.name = r.toText(u"name"_s);
    b.address = r.toText(u"address"_s);
    b.phone = r.toText(u"phone"_s);
    b.createdAt = r.toText(u"created_at"_s);
    b.creditLimit = r.toOptionalReal(u"credit_limit"_s);
    b.duesPaise = r.toInt(u"dues_paise"_s);
    b.gstin = r.toText(u"gstin"_s);
    b.state = r.toText(u"state"_s);
    return b;
}

Partner Partner::fromMap(const Row &r)
{
    Partner p;
    p.id = r.toInt(u"id"_s);
    p.name = r.toText(u"name"_s);
    p.sharePct = r.toReal(u"share_pct"_s);
    p.isActive = r.toFlag(u"is_active"_s);
    p.createdAt = r.toText(u"created_at"_s);
    return p;
}

QVariantMap Business::toInsertMap() const
{
    auto optional = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, phone},
        {u"email"_s, optional(email)},
        {u"address"_s, address},
        {u"authorized_signatory_id"_s, authorizedSignatoryId},
        {u"logo_path"_s, optional(logoPath)},
        {u"gst_registration"_s, registrationKey(gstRegistration)},
        {u"gstin"_s, gstin.isEmpty() ? QVariant() : QVariant(gstin)},
        {u"state"_s, state.isEmpty() ? QVariant() : QVariant(state)},
        {u"prices_include_gst"_s, pricesIncludeGst ? 1 : 0},
        {u"round_to_rupee"_s, roundToRupee ? 1 : 0},
    };
}

TaxSettings Business::taxSettings(const QString &buyerState) const
{
    return {gstRegistration, state, buyerState};
}

Business Business::fromMap(const Row &r)
{
    Business b;
    b.id = r.toInt(u"id"_s);
    b.name = r.toText(u"name"_s);
    b.phone = r.toText(u"phone"_s);
    b.email = r.toOptionalText(u"email"_s);
    b.address = r.toText(u"address"_s);
    b.authorizedSignatoryId = r.toInt(u"authorized_signatory_id"_s);
    b.signatoryName = r.toText(u"signatory_name"_s);
    b.logoPath = r.toOptionalText(u"logo_path"_s);
    b.gstRegistration = registrationFromKey(r.toText(u"gst_registration"_s));
    b.gstin = r.toText(u"gstin"_s);
    b.state = r.toText(u"state"_s);
    b.pricesIncludeGst = r.toFlag(u"prices_include_gst"_s);
    b.roundToRupee = r.toFlag(u"round_to_rupee"_s);
    return b;
}

bool AppUser::isSuperAdmin() const
{
    return role == QStringView(Roles::SuperAdmin);
}

bool AppUser::isAdmin() const
{
    return isSuperAdmin() || role == QStringView(Roles::Admin);
}

AppUser AppUser::copyWith(std::optional<QString> newDisplayName, std::optional<QString> newLastLoginAt) const
{
    AppUser copy = *this;
    if (newDisplayName)
        copy.displayName = *newDisplayName;
    if (newLastLoginAt)
        copy.lastLoginAt = newLastLoginAt;
    return copy;
}

AppUser AppUser::fromMap(const Row &r)
{
    AppUser u;
    u.id = r.toInt(u"id"_s);
    u.username = r.toText(u"username"_s);
    u.displayName = r.toText(u"display_name"_s);
    u.passwordHash = r.toText(u"password_hash"_s);
    u.role = r.toText(u"role"_s);
    u.isActive = r.toFlag(u"is_active"_s);
    u.avatarPath = r.toOptionalText(u"avatar_path"_s);
    u.createdAt = r.toText(u"created_at"_s);
    u.lastLoginAt = r.toOptionalText(u"last_login_at"_s);
    return u;
}

QString roleBadge(const QString &role)
{
    if (role == QStringView(Roles::SuperAdmin))
        return u"Super Admin"_s;
    if (role == QStringView(Roles::Admin))
        return u"Admin"_s;
    return u"Operator"_s;
}

QString roleLabel(const QString &role)
{
    return role == QStringView(Roles::Admin) ? u"Admin"_s : u"Shop Operator"_s;
}
