#include "models/report_records.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DailyStat DailyStat::fromMap(const Row &r)
{
    DailyStat d;
    d.date = r.toText(u"date"_s);
    d.revenue = r.toReal(u"revenue"_s);
    d.cost = r.toReal(u"cost"_s);
    d.soldQty = r.toReal(u"sold_qty"_s);
    return d;
}

ItemStat ItemStat::fromMap(const Row &r)
{
    ItemStat i;
    i.itemName = r.toText(u"item_name"_s);
    i.revenue = r.toReal(u"revenue"_s);
    return i;
}

PnlItemRow PnlItemRow::fromMap(const Row &r)
{
    PnlItemRow p;
    p.itemName = r.toText(u"item_name"_s);
    p.unit = r.toText(u"unit"_s);
    p.soldQty = r.toReal(u"sold_qty"_s);
    p.inventoryOnHand = r.toReal(u"inventory_on_hand"_s);
    p.lossQty = r.toReal(u"loss_qty"_s);
    p.saleValue = r.toReal(u"sale_value"_s);
    p.lossValue = r.toReal(u"loss_value"_s);
    p.pvOfSold = r.toReal(u"pv_of_sold"_s);
    return p;
}

double DemandVsSaleRow::shortfall() const
{
    return std::max(0.0, demandedQty - soldQty);
}

DemandVsSaleRow DemandVsSaleRow::fromMap(const Row &r)
{
    DemandVsSaleRow d;
    d.buyerName = r.toText(u"buyer_name"_s);
    d.itemName = r.toText(u"item_name"_s);
    d.unit = r.toText(u"unit"_s);
    d.demandedQty = r.toReal(u"demanded_qty"_s);
    d.soldQty = r.toReal(u"sold_qty"_s);
    return d;
}
