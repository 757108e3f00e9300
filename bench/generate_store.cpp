// Makes the store of a busy shop for the benchmarks:
//   quorvel_bench_gen <path.db> <years>
// Every span has the same catalog of 800 items and 300 buyers, so that one store against another
// measures the length of the history alone. Five years is about 73,000 purchase lots, 550,000
// sale lines, 4,500 buyers' returns (one transaction in fifty) and 110,000 demand entries; other
// spans scale those in proportion. The history ends today and is otherwise the same on every run
// (fixed seed).
//
// The shop is simulated day by day so that the rows agree with each other as the application
// would have left them: every sale line comes out of a lot of its item, bought on or before the
// sale date, that still had stock; no lot is ever oversold; returns and damage take only what is
// left; a used-up lot is archived. Users (password in brackets): owner (owner123, super admin),
// manager (manager123, admin), counter1 and counter2 (counter123, shop operators).

#include "models/gst.h"
#include "models/pricing.h"
#include "models/sale_return.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "utils/money.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Rng final
{
public:
    // The seed is the starting state and nothing else goes in, so equal seeds give equal streams.
    // Each draw moves the state on, which makes the order of draws part of the generated store: a
    // draw added, dropped or moved changes the values drawn after it.
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // The state walks by a fixed odd step and the lines below mix its bits into the result. The
    // arithmetic is unsigned, so overflow wraps in a defined way, and an odd step visits all 2^64
    // states before one repeats.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // lo .. hi, both included
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // The top 53 bits are what a double holds exactly; scaled by 2^-53 they give 0 up to but not
    // including 1. pickItem() and chance() lean on that open upper end.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // One draw is used whatever p is. As unit() stays below 1, a p of 1 is true each time and a p
    // of 0 is false each time.
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t state_;
};

// Shop adds the number of years to this, so stores of different spans come from different streams:
// a one-year store is not the first part of a five-year one.
constexpr std::uint64_t Seed = 0x5155'4F52'5645'4C01ULL;

// A sale line takes step × [minSteps, maxSteps] of its unit; steps are exact binary fractions,
// so quantities add up without rounding error and a used-up lot reaches exactly 0.
struct UnitRule
{
    const char *unit;
    double step;
    int minSteps;
    int maxSteps;
};

// For kg, 0.25 × 2 to 20 steps makes a sale line of 0.5 to 5 kg. The first row is also what rule()
// falls back on. A new step should be a whole number or a binary fraction such as 0.25; with 0.1 a
// lot could end at a tiny remainder instead of 0 and stay open.
const UnitRule Units[] = {
    {"Nos", 1, 1, 4},  {"kg", 0.25, 2, 20}, {"lt", 0.25, 2, 12}, {"g", 50, 2, 20},  {"ml", 50, 2, 20},
    {"pack", 1, 1, 5}, {"box", 1, 1, 3},    {"dozen", 1, 1, 2},  {"pair", 1, 1, 2}, {"set", 1, 1, 2},
};

// The result refers into the static table, so the pointer that makeItems() keeps in each Item
// holds for the whole run.
const UnitRule &rule(const char *unit)
{
    for (const UnitRule &r : Units)
        if (std::string(r.unit) == unit)
            return r;
    // A unit missing from the table is not reported: its product would be sold in whole pieces, by
    // the first row.
    return Units[0];
}

struct Product
{
    const char *name;
    const char *unit;
    double price; // per unit, at the start of the history
    const char *description;
    const char *hsn;
    int gstRateBp;
};

const Product Products[] = {
    {"Basmati Rice", "kg", 95, "Long grain, aged", "1006", 500},
    {"Sona Masoori Rice", "kg", 58, "Everyday rice", "1006", 500},
    {"Wheat Flour", "kg", 42, "Chakki atta", "1101", 500},
    {"Sugar", "kg", 44, "", "1701", 500},
    {"Toor Dal", "kg", 128, "Unpolished", "0713", 500},
    {"Moong Dal", "kg", 112, "", "0713", 500},
    {"Chana Dal", "kg", 88, "", "0713", 500},
    {"Rock Salt", "kg", 24, "", "2501", 0},
    {"Poha", "kg", 56, "Thick flakes", "1904", 500},
    {"Sunflower Oil", "lt", 148, "Refined", "1512", 500},
    {"Mustard Oil", "lt", 168, "Cold pressed", "1514", 500},
    {"Groundnut Oil", "lt", 182, "", "1508", 500},
    {"Cow Ghee", "lt", 560, "", "0405", 500},
    {"Toned Milk", "lt", 54, "", "0401", 0},
    {"Tea Leaves", "g", 0.48, "Assam CTC", "0902", 500},
    {"Coffee Powder", "g", 0.9, "Filter blend", "0901", 500},
    {"Turmeric Powder", "g", 0.32, "", "0910", 500},
    {"Chilli Powder", "g", 0.36, "", "0904", 500},
    {"Cumin Seeds", "g", 0.55, "", "0909", 500},
    {"Cashew Nuts", "g", 0.95, "W240", "0801", 500},
    {"Almonds", "g", 0.88, "", "0802", 500},
    {"Dish Wash Liquid", "ml", 0.22, "", "3402", 1800},
    {"Floor Cleaner", "ml", 0.18, "Pine", "3402", 1800},
    {"Hair Oil", "ml", 0.6, "Coconut", "3305", 500},
    {"Bath Soap", "Nos", 36, "", "3401", 500},
    {"Toothpaste", "Nos", 92, "150 g tube", "3306", 500},
    {"Shampoo Bottle", "Nos", 185, "340 ml", "3305", 500},
    {"LED Bulb", "Nos", 115, "9 W", "8539", 1800},
    {"Notebook", "Nos", 48, "200 pages", "4820", 0},
    {"Steel Tiffin Box", "Nos", 310, "", "7323", 500},
    {"Bath Towel", "Nos", 225, "Cotton", "6302", 500},
    {"Glucose Biscuits", "pack", 28, "", "1905", 500},
    {"Instant Noodles", "pack", 14, "", "1902", 500},
    {"Tissue Paper", "pack", 62, "", "4818", 1800},
    {"AA Batteries", "pack", 88, "Pack of 4", "8506", 1800},
    {"Wax Candles", "pack", 42, "", "3406", 500},
    {"Matchboxes", "box", 12, "Box of 10", "3605", 500},
    {"Mineral Water", "box", 240, "12 bottles", "2201", 500},
    {"Ball Pens", "box", 95, "Box of 10", "9608", 1800},
    {"Eggs", "dozen", 78, "", "0407", 0},
    {"Bananas", "dozen", 60, "", "0803", 0},
    {"Cotton Socks", "pair", 120, "", "6115", 500},
    {"Rubber Slippers", "pair", 240, "", "6402", 500},
    {"Cutlery", "set", 460, "24 pieces", "8215", 500},
    {"Glass Tumblers", "set", 340, "Set of 6", "7013", 1800},
    {"Bedsheet", "set", 890, "With two pillow covers", "6302", 500},
};

const char *const Brands[] = {
    "Golden", "Royal",   "Fresh",       "Classic", "Premium", "Daily", "Super", "Shree",    "Everyday", "Organic",
    "Valley", "Sunrise", "Home Choice", "Pure",    "Select",  "Value", "Kisan", "Nature's", "Silver",   "Star",
};

const char *const FirstNames[] = {
    "Aarav",  "Vivaan", "Aditya", "Arjun",    "Sai",     "Reyansh", "Krishna", "Ishaan", "Rohan",  "Kabir",
    "Ananya", "Diya",   "Saanvi", "Aadhya",   "Kavya",   "Meera",   "Lakshmi", "Pooja",  "Neha",   "Fatima",
    "Imran",  "Joseph", "Mary",   "Harpreet", "Gurdeep", "Farhan",  "Deepa",   "Suresh", "Ramesh", "Geeta",
};
const char *const LastNames[] = {
    "Sharma", "Verma", "Iyer", "Reddy", "Nair",   "Patel", "Shah",      "Khan",     "Singh",   "Das",
    "Gupta",  "Joshi", "Rao",  "Menon", "Pillai", "Bose",  "Mukherjee", "Kulkarni", "D'Souza", "Mehta",
};
const char *const Streets[] = {"MG Road",   "Station Road", "Temple Street", "Gandhi Nagar", "Market Lane",
                               "Lake View", "Nehru Colony", "Church Street", "Park Avenue",  "Old Bazaar"};

const char *const Suppliers[] = {
    "Balaji Traders",    "Krishna Distributors", "City Wholesale Mart", "Annapurna Suppliers", "Ganesh Agencies",
    "Laxmi Enterprises", "National Traders",     "Sai Distributors",    "Patel Brothers",      "Royal Agencies",
    "Om Wholesale",      "Mahalaxmi Stores",     "Jain Traders",        "New India Suppliers", "Gupta & Sons",
    "Deccan Agro Foods", "Coastal Provisions",   "Metro Home Needs",
};

const char *const ReturnReasons[] = {"Damaged packaging", "Expired stock", "Wrong item supplied",
                                     "Quality issue",     "Excess stock",  ""};
const char *const SaleNotes[] = {"Paid by UPI", "Card payment", "Home delivery", "Regular customer"};
const char *const DemandNotes[] = {"Urgent", "Weekly order", "Call before delivery", "Bulk order", "For a function"};

struct Item
{
    std::string name;
    std::string description;
    const UnitRule *unit;
    double price;
    double margin;
    const char *hsn;
    int gstRateBp;
    int lastDay; // active items trade to the end; removed ones stop on this day
    // Indexes of the lots with stock left, in order of purchase, so the front is the oldest. Kept
    // in step with stockedPos by addStock() and takeStock().
    std::deque<int> openLots;
    int stockedPos = -1; // position in the list of items with stock, or -1
};

// At any time quantity equals remaining plus loss plus what was sold and returned. Only quantity
// and loss are written as figures; remaining shows in the store just as the archived flag.
// createdBy holds a user id from the list in write().
struct Lot
{
    int item;
    int day;
    int seconds;
    double quantity;
    double price;
    double remaining;
    double loss = 0;
    int supplier; // -1 for none
    int billNo;   // 0 for no note
    int createdBy;
};

// Lines with the same day and serial are one sale and carry the same buyer, seller, seconds and
// note. They lie next to each other in sales_, which write() needs to reuse one receipt number for
// them.
struct SaleLine
{
    int lot;
    double quantity;
    int day;
    int serial;
    int buyer; // 0 for none
    int seller;
    int seconds;
    int note; // -1 for none
};

// Serves damage as well as returns while an event waits for its day. Its quantity is 0 until
// applyEvent() works it out, since how much is left by then is not known when the lot is bought.
struct Return
{
    int lot;
    double quantity;
    int day;
    int reason;
    int user;
    int seconds;
};

// Splits total over the days: busier weekends, a shop that grows over the years, daily noise.
std::vector<int> spread(int total, const std::vector<QDate> &dates, Rng &rng)
{
    // Needs at least one date. The result has one count per day, and the counts add up to total
    // exactly.
    const int days = static_cast<int>(dates.size());
    std::vector<double> weight(days);
    double sum = 0;
    for (int d = 0; d < days; ++d) {
        const int dow = dates[d].dayOfWeek();
        // Qt counts the days of the week from Monday as 1, so 7 is Sunday and 6 is Saturday.
        const double week = dow == 7 ? 1.35 : dow == 6 ? 1.2 : 1.0;
        // Rises in a straight line from 0.8 on the first day to 1.2 on the last; the max() avoids
        // dividing by zero for a single day.
        const double growth = 0.8 + 0.4 * d / std::max(1, days - 1);
        weight[d] = week * growth * rng.range(0.85, 1.15);
        sum += weight[d];
    }
    std::vector<int> counts(days);
    int given = 0;
    double acc = 0;
    for (int d = 0; d < days; ++d) {
        // The running sum is rounded, not each day's share, so rounding errors do not pile up. A
        // total of 10 over three equal days gives sums of 3.33, 6.67 and 10, rounded to 3, 7 and
        // 10, and so counts of 3, 4 and 3.
        acc += weight[d] / sum * total;
        const int upTo = static_cast<int>(std::lround(acc));
        counts[d] = upTo - given;
        given = upTo;
    }
    // Gives the last day whatever is missing should the floating-point sum end a little off total.
    counts[days - 1] += total - given;
    return counts;
}

// The shop is in Karnataka and became a regular GST taxpayer a year before today: the last year's
// lines charge GST, priced by the one rule, and the years before are as they always were.
const char *const ShopGstin = "29AAGCS4821K1Z";
const char *const ShopState = "29";

std::string shopGstin()
{
    const QString first14 = QString::fromLatin1(ShopGstin);
    return QString(first14 + gstinCheckCharacter(first14)).toStdString();
}

// A buyer's GSTIN and state. One buyer in ten is registered, in the shop's state or one of five
// others; one more in ten is not registered but lives in another state. Taken from the buyer's
// number, not the simulation's random stream, so the rest of the store stays as it was.
struct BuyerTax
{
    std::string gstin;
    std::string state;
};

BuyerTax buyerTax(int buyer)
{
    static const char *const States[] = {"29", "27", "33", "32", "36", "37"};
    BuyerTax tax;
    if (buyer % 10 == 4) {
        const char *state = States[(buyer / 10) % std::size(States)];
        // The PAN of a firm: five letters (the fourth "F"), four digits, a letter.
        char pan[11];
        const auto letter = [&](int k) { return static_cast<char>('A' + (buyer * 7 + k * 11) % 26); };
        std::snprintf(pan, sizeof pan, "%c%c%cF%c%04d%c", letter(1), letter(2), letter(3), letter(4),
                      (buyer * 37) % 10000, letter(5));
        const QString first14 = QString::fromLatin1(state) + QString::fromLatin1(pan) + u"1Z"_s;
        tax.gstin = QString(first14 + gstinCheckCharacter(first14)).toStdString();
        tax.state = state;
    } else if (buyer % 10 == 7) {
        tax.state = States[1 + (buyer / 10) % (std::size(States) - 1)];
    }
    return tax;
}

class Shop final
{
public:
    explicit Shop(int years) : years_(years), rng_(Seed + static_cast<std::uint64_t>(years)) {}

    void simulate();
    void write(SQLite::Database &db);

    const std::vector<Lot> &lots() const { return lots_; }
    std::size_t saleCount() const { return sales_.size(); }

private:
    static constexpr int CatalogItems = 800;
    static constexpr int Buyers = 300;
    // Counts are stated for five years: 73,000 lots become 14,600 for one year.
    int scaled(int fiveYearCount) const { return static_cast<int>(std::lround(fiveYearCount * years_ / 5.0)); }
    // Days count from 0 at the first sale and may go down to -DaysBefore; the offset turns day -90
    // into index 0 of the texts.
    std::string date(int day) const { return dateTexts_[day + DaysBefore]; }
    std::string stamp(int day, int seconds, int ms) const;
    int pickItem(int day);
    void addStock(int item, int lot);
    void takeStock(int item, int lot);
    double stepsOf(const UnitRule &unit, double lo, double hi);
    void makeItems();
    void makeLots(int day, int count);
    void applyEvent(const Return &event, bool isReturn);
    int sellDay(int day, int lines);

    static constexpr int DaysBefore = 90; // catalog and people exist before the first sale
    int years_;
    Rng rng_;
    int days_ = 0;
    std::vector<QDate> dates_;
    std::vector<std::string> dateTexts_;
    std::vector<Item> items_;
    // Running sums of the items' popularity, at the same indexes as items_. They must stay in
    // rising order for the binary search in pickItem().
    std::vector<double> cumulativeWeight_;
    // Indexes of the items that have an open lot, in no particular order. It lets sellDay() draw a
    // substitute at once instead of searching the whole catalog; each entry's position is mirrored
    // in Item::stockedPos.
    std::vector<int> stocked_;
    std::vector<Lot> lots_;
    std::vector<SaleLine> sales_;
    std::vector<Return> returns_;
    // Events by the day on which they fall due. simulate() gives both lists one slot per day
    // before makeLots() adds to them.
    std::vector<std::vector<Return>> pendingReturns_;
    std::vector<std::vector<Return>> pendingDamage_;
    int buyers_ = 0;
};

std::string Shop::stamp(int day, int seconds, int ms) const
{
    // Keeps the time inside the given day: 90,000 seconds would become 23:59:59 and not run into
    // an hour 25. Callers keep ms within 0 to 999.
    seconds = std::clamp(seconds, 0, 86399);
    char buf[24];
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d.%03d", seconds / 3600, seconds / 60 % 60, seconds % 60, ms);
    return date(day) + buf;
}

// Draws a quantity of lo to hi average sale lines, in whole steps and at least one. For kg the
// average is (2 + 20) / 2 = 11 steps, so a lot drawn with 4.7 to 10 has 52 to 110 steps, that is
// 13 to 27.5 kg.
double Shop::stepsOf(const UnitRule &unit, double lo, double hi)
{
    const double mean = (unit.minSteps + unit.maxSteps) / 2.0;
    return unit.step * std::max(1.0, std::round(mean * rng_.range(lo, hi)));
}

void Shop::makeItems()
{
    const int count = CatalogItems;
    const int products = static_cast<int>(std::size(Products));
    const int brands = static_cast<int>(std::size(Brands));
    std::vector<int> combos(products * brands);
    for (int i = 0; i < static_cast<int>(combos.size()); ++i)
        combos[i] = i;
    for (int i = static_cast<int>(combos.size()) - 1; i > 0; --i)
        std::swap(combos[i], combos[rng_.below(i + 1)]);
    combos.resize(std::min<std::size_t>(count, combos.size()));
    std::sort(combos.begin(), combos.end());

    for (const int combo : combos) {
        const Product &p = Products[combo / brands];
        Item item;
        item.name = std::string(Brands[combo % brands]) + ' ' + p.name;
        item.description = p.description;
        item.unit = &rule(p.unit);
        item.price = p.price * rng_.range(0.8, 1.25);
        static const double Margins[] = {5, 7.5, 10, 12, 12.5, 15, 18, 20, 22.5, 25, 30, 35};
        item.margin = Margins[rng_.below(static_cast<int>(std::size(Margins)))];
        item.hsn = p.hsn;
        item.gstRateBp = p.gstRateBp;
        // About one item in fifty was taken out of the catalog somewhere in the first half.
        item.lastDay = rng_.chance(0.02) ? rng_.below(std::max(1, days_ / 2)) : days_ - 1;
        items_.push_back(std::move(item));
    }
    // A long tail: a few items sell every hour, many a few times a month.
    std::vector<int> rank(items_.size());
    for (int i = 0; i < static_cast<int>(rank.size()); ++i)
        rank[i] = i;
    for (int i = static_cast<int>(rank.size()) - 1; i > 0; --i)
        std::swap(rank[i], rank[rng_.below(i + 1)]);
    double acc = 0;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        acc += 1.0 / std::pow(rank[i] + 3.0, 0.8);
        cumulativeWeight_.push_back(acc);
    }
}

// Draws an item by popularity that is still traded on that day, or gives -1 after eight misses,
// which callers have to handle. The item need not have stock.
int Shop::pickItem(int day)
{
    for (int tries = 0; tries < 8; ++tries) {
        const double r = rng_.unit() * cumulativeWeight_.back();
        // Finds the first running sum above r, so each item owns a stretch as wide as its weight.
        // With sums 0.4, 0.7 and 0.9, an r of 0.5 picks index 1. The bounds check below covers an
        // r rounded up to the last sum.
        const int i = static_cast<int>(std::upper_bound(cumulativeWeight_.begin(), cumulativeWeight_.end(), r) -
                                       cumulativeWeight_.begin());
        if (i < static_cast<int>(items_.size()) && items_[i].lastDay >= day)
            return i;
    }
    return -1;
}

// Lots must be added in order of purchase, as the front of openLots is taken for the oldest. An
// item joins the stocked list with its first open lot and is not entered again for later ones.
void Shop::addStock(int item, int lot)
{
    Item &it = items_[item];
    it.openLots.push_back(lot);
    if (it.stockedPos < 0) {
        it.stockedPos = static_cast<int>(stocked_.size());
        stocked_.push_back(item);
    }
}

// Called once a lot's remaining reaches 0. The lot must still be among the item's open lots, since
// erasing a lot that is not found is undefined.
void Shop::takeStock(int item, int lot)
{
    Item &it = items_[item];
    it.openLots.erase(std::find(it.openLots.begin(), it.openLots.end(), lot));
    if (it.openLots.empty()) {
        // The last entry fills the gap, so nothing else has to move. When item 9 runs out in the
        // list 4, 9, 2, item 2 takes its place and the list becomes 4, 2.
        const int last = stocked_.back();
        stocked_[it.stockedPos] = last;
        items_[last].stockedPos = it.stockedPos;
        stocked_.pop_back();
        // Must come after the moved entry's position is set: when the item is itself the last
        // entry, that step writes to this same field.
        it.stockedPos = -1;
    }
}

void Shop::makeLots(int day, int count)
{
    // Purchase prices rise by 6% a year, compounded by the day: at day 730 the factor is about
    // 1.124.
    const double inflation = std::pow(1.06, day / 365.0);
    for (int k = 0; k < count; ++k) {
        // The shop reorders what runs low rather than what is still on the shelf.
        int item = pickItem(day);
        // At most three new picks for an item that has two or more open lots already; the last
        // pick is kept even if it is well stocked, so popular items can still build up several
        // lots.
        for (int tries = 0; tries < 3 && item >= 0 && items_[item].openLots.size() >= 2; ++tries)
            item = pickItem(day);
        // With no item found by popularity, all are equally likely, so the day still gets its full
        // count of lots.
        if (item < 0)
            item = rng_.below(static_cast<int>(items_.size()));
        const Item &it = items_[item];
        Lot lot;
        lot.item = item;
        lot.day = day;
        lot.seconds = 8 * 3600 + rng_.below(4 * 3600);
        // A lot lasts for about seven sale lines.
        lot.quantity = stepsOf(*it.unit, 4.7, 10);
        lot.price = std::round(it.price * inflation * rng_.range(0.92, 1.08) * 100) / 100;
        // The cheapest product now in the table comes to about 0.13 at the lowest, so this matters
        // only if a far cheaper one is added: rounding could then make its price 0.
        if (lot.price <= 0)
            lot.price = 0.01;
        lot.remaining = lot.quantity;
        lot.supplier = rng_.chance(0.05) ? -1 : rng_.below(static_cast<int>(std::size(Suppliers)));
        lot.billNo = rng_.chance(0.15) ? rng_.between(1000, 99999) : 0;
        // User 2 records 70% of the lots, users 1 and 3 about 15% each.
        lot.createdBy = rng_.chance(0.7) ? 2 : rng_.chance(0.5) ? 1 : 3;
        // Taken before the lot is appended, so it is the lot's own index. Sales, returns and
        // events refer to the lot by it, and its id in the store is one higher.
        const int index = static_cast<int>(lots_.size());
        lots_.push_back(lot);
        addStock(item, index);

        // Some lots go partly back to the supplier, some are partly damaged, within a month.
        if (rng_.chance(0.025)) {
            // At least one day ahead, so an event does not fall on the day of purchase. One that
            // would fall after the end of the history is dropped, as there is no slot for it.
            const int when = day + rng_.between(1, 30);
            if (when < days_)
                pendingReturns_[when].push_back({index, 0, when, rng_.below(static_cast<int>(std::size(ReturnReasons))),
                                                 rng_.chance(0.6) ? 2 : 1, 10 * 3600 + rng_.below(8 * 3600)});
        }
        if (rng_.chance(0.03)) {
            const int when = day + rng_.between(1, 30);
            if (when < days_)
                pendingDamage_[when].push_back({index, 0, when, 0, 0, 0});
        }
    }
}

// Takes a return or damage out of what the lot still has. A lot sold out in the meantime leaves no
// trace of the event.
void Shop::applyEvent(const Return &event, bool isReturn)
{
    Lot &lot = lots_[event.lot];
    if (lot.remaining <= 0)
        return;
    const UnitRule &unit = *items_[lot.item].unit;
    const double share = isReturn ? rng_.range(0.1, 0.3) : rng_.range(0.03, 0.15);
    // The share is of the quantity bought, rounded to whole steps, at least one step and at most
    // what is left. For a lot of 20 kg and a share of 0.12, 2.4 kg is 9.6 steps, rounded to 10, so
    // 2.5 kg goes.
    const double qty = std::min(lot.remaining, unit.step * std::max(1.0, std::round(lot.quantity * share / unit.step)));
    lot.remaining -= qty;
    if (isReturn) {
        Return row = event;
        row.quantity = qty;
        returns_.push_back(row);
    } else {
        // Damage has no row of its own: it reaches the store as the lot's loss_qty, while a return
        // becomes a row in purchase_returns.
        lot.loss += qty;
    }
    if (lot.remaining <= 0)
        takeStock(lot.item, event.lot);
}

// Sells up to `lines` lines on one day; returns how many could not be sold for lack of stock.
int Shop::sellDay(int day, int lines)
{
    int serial = 0;
    // A sale has 1 to 4 lines, 2.5 on average, hence lines × 2 / 5. The sales are spaced over
    // twelve hours from nine: 300 lines make 120 sales, one in each 360 seconds. The random part
    // stays within the gap, so times rise with the serial.
    const int expectedTxns = std::max(1, lines * 2 / 5);
    const int gap = 12 * 3600 / expectedTxns;
    while (lines > 0) {
        const int size = std::min(lines, rng_.between(1, 4));
        const int seconds = 9 * 3600 + serial * gap + rng_.below(std::max(1, gap));
        const int buyer = rng_.chance(0.35) ? rng_.between(1, buyers_) : 0;
        const int seller = rng_.chance(0.8) ? rng_.between(3, 4) : rng_.between(1, 2);
        const int note = rng_.chance(0.03) ? rng_.below(static_cast<int>(std::size(SaleNotes))) : -1;
        // As long as the largest sale drawn above; a larger size needs a larger array. Only the
        // first `sold` entries are filled, and taken() looks at no others.
        int items[4];
        int sold = 0;
        for (int l = 0; l < size; ++l) {
            int item = pickItem(day);
            const auto taken = [&](int i) { return std::find(items, items + sold, i) != items + sold; };
            if (item < 0 || items_[item].openLots.empty() || taken(item)) {
                item = -1;
                // A customer who wants what is out of stock buys something that is there.
                for (int tries = 0; tries < 16 && !stocked_.empty(); ++tries) {
                    // Drawn evenly from what is in stock, not by popularity. Removed items with
                    // stock left are still in the list, hence the check of lastDay.
                    const int candidate = stocked_[rng_.below(static_cast<int>(stocked_.size()))];
                    if (items_[candidate].lastDay >= day && !taken(candidate)) {
                        item = candidate;
                        break;
                    }
                }
            }
            // The sale ends here but keeps the lines it already has; it is just smaller than
            // planned.
            if (item < 0)
                break;
            Item &it = items_[item];
            // Mostly the oldest lot first; now and then whichever the operator happened to pick.
            const int pos = rng_.chance(0.85) ? 0 : rng_.below(static_cast<int>(it.openLots.size()));
            const int lotIndex = it.openLots[pos];
            Lot &lot = lots_[lotIndex];
            const double wanted = it.unit->step * rng_.between(it.unit->minSteps, it.unit->maxSteps);
            // A line comes from a single lot. If the customer wants 3 kg and the lot has 1.25 kg,
            // 1.25 kg is sold and the lot is used up; the rest is not taken from another lot.
            const double qty = std::min(wanted, lot.remaining);
            lot.remaining -= qty;
            if (lot.remaining <= 0)
                takeStock(item, lotIndex);
            items[sold++] = item;
            sales_.push_back({lotIndex, qty, day, serial + 1, buyer, seller, seconds, note});
        }
        // Without this an empty shop would loop for ever, as lines would no longer go down.
        if (sold == 0)
            break;
        // Counted only for a sale with at least one line, so the receipt numbers of a day have no
        // gaps.
        ++serial;
        lines -= sold;
    }
    return lines;
}

void Shop::simulate()
{
    const QDate today = QDate::currentDate();
    const QDate first = today.addYears(-years_).addDays(1);
    days_ = static_cast<int>(first.daysTo(today)) + 1;
    for (int d = -DaysBefore; d < days_; ++d) {
        dateTexts_.push_back(first.addDays(d).toString(u"yyyy-MM-dd"_s).toStdString());
        if (d >= 0)
            dates_.push_back(first.addDays(d));
    }
    buyers_ = Buyers;
    makeItems();
    pendingReturns_.resize(days_);
    pendingDamage_.resize(days_);

    const std::vector<int> lotsPerDay = spread(scaled(73000), dates_, rng_);
    const std::vector<int> linesPerDay = spread(scaled(550000), dates_, rng_);
    int carry = 0;
    for (int d = 0; d < days_; ++d) {
        makeLots(d, lotsPerDay[d]);
        for (const Return &r : pendingReturns_[d])
            applyEvent(r, true);
        for (const Return &r : pendingDamage_[d])
            applyEvent(r, false);
        carry = sellDay(d, linesPerDay[d] + carry);
    }
    if (carry > 0)
        std::fprintf(stderr, "note: %d sale lines found no stock\n", carry);
}

void Shop::write(SQLite::Database &db)
{
    const int lastDay = days_ - 1;
    const auto hash = [](const char *password) {
        return AuthService::hashPassword(QString::fromUtf8(password)).toStdString();
    };

    SQLite::Statement user(db, "INSERT INTO users (id, username, display_name, password_hash, role, is_active, "
                               "created_at, last_login_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)");
    struct Person
    {
        const char *username, *name, *password, *role;
    };
    const Person people[] = {
        {"owner", "Ravi Menon", "owner123", "super_admin"},
        {"manager", "Anita Rao", "manager123", "admin"},
        {"counter1", "Suresh Kumar", "counter123", "shop_operator"},
        {"counter2", "Priya Nair", "counter123", "shop_operator"},
    };
    for (int i = 0; i < 4; ++i) {
        user.bind(1, i + 1);
        user.bind(2, people[i].username);
        user.bind(3, people[i].name);
        user.bind(4, hash(people[i].password));
        user.bind(5, people[i].role);
        user.bind(6, stamp(-DaysBefore + i, 10 * 3600 + i * 600, 120 + i));
        user.bind(7, stamp(lastDay - i, 9 * 3600 + i * 300, 456));
        user.exec();
        user.reset();
    }

    SQLite::Statement business(db, "INSERT INTO business (id, name, phone, email, address, authorized_signatory_id, "
                                   "logo_path, gst_registration, gstin, state, prices_include_gst, round_to_rupee) "
                                   "VALUES (1, 'Sunrise General Store', '+91 98450 12345', 'accounts@sunrisestore.in', "
                                   "'12 MG Road, Jayanagar, Bengaluru 560041', 1, NULL, 'regular', ?, ?, 0, 1)");
    business.bind(1, shopGstin());
    business.bind(2, ShopState);
    business.exec();
    SQLite::Statement partner(db, "INSERT INTO partners (name, share_pct, is_active, created_at) VALUES (?, ?, 1, ?)");
    for (const auto &[name, share] : {std::pair{"Ravi Menon", 60.0}, std::pair{"Anita Rao", 40.0}}) {
        partner.bind(1, name);
        partner.bind(2, share);
        partner.bind(3, stamp(-DaysBefore, 11 * 3600, 0));
        partner.exec();
        partner.reset();
    }

    SQLite::Statement item(db, "INSERT INTO items (id, name, description, unit, profit_margin, is_active, created_at, "
                               "updated_at, hsn, gst_rate_bp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Item &it = items_[i];
        const std::string created = stamp(-DaysBefore + 1 + i % 30, 12 * 3600 + i * 7, i % 1000);
        item.bind(1, i + 1);
        item.bind(2, it.name);
        item.bind(3, it.description);
        item.bind(4, it.unit->unit);
        item.bind(5, it.margin);
        item.bind(6, it.lastDay == lastDay ? 1 : 0);
        item.bind(7, created);
        item.bind(8, it.lastDay == lastDay ? created : stamp(it.lastDay, 20 * 3600, 0));
        item.bind(9, it.hsn);
        item.bind(10, it.gstRateBp);
        item.exec();
        item.reset();
    }

    SQLite::Statement buyer(db, "INSERT INTO buyers (id, name, address, phone, created_at, gstin, state) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)");
    {
        const int firstCount = static_cast<int>(std::size(FirstNames));
        const int lastCount = static_cast<int>(std::size(LastNames));
        std::vector<int> names(firstCount * lastCount);
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            names[i] = i;
        for (int i = static_cast<int>(names.size()) - 1; i > 0; --i)
            std::swap(names[i], names[rng_.below(i + 1)]);
        for (int b = 0; b < buyers_; ++b) {
            const int n = names[b % names.size()];
            std::string name = std::string(FirstNames[n / lastCount]) + ' ' + LastNames[n % lastCount];
            if (b >= static_cast<int>(names.size()))
                name += " " + std::to_string(b / names.size() + 1);
            buyer.bind(1, b + 1);
            buyer.bind(2, name);
            buyer.bind(3, rng_.chance(0.2) ? std::string()
                                           : std::to_string(rng_.between(1, 250)) + ", " +
                                                 Streets[rng_.below(static_cast<int>(std::size(Streets)))]);
            buyer.bind(4, rng_.chance(0.1) ? std::string() : "9" + std::to_string(rng_.between(100000000, 999999999)));
            buyer.bind(5,
                       stamp(-DaysBefore + b * (DaysBefore + days_ / 2) / std::max(1, buyers_), 15 * 3600, b % 1000));
            const BuyerTax tax = buyerTax(b + 1);
            if (tax.gstin.empty())
                buyer.bind(6);
            else
                buyer.bind(6, tax.gstin);
            if (tax.state.empty())
                buyer.bind(7);
            else
                buyer.bind(7, tax.state);
            buyer.exec();
            buyer.reset();
        }
    }

    SQLite::Statement lot(db, "INSERT INTO purchases (id, item_id, quantity, purchase_price, purchase_date, supplier, "
                              "notes, created_by, created_at, loss_qty, is_archived, expiry_date, gst_rate_bp) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The registered year's lots paid GST at their item's rate on top of their price.
    const int firstGstDay = std::max(0, days_ - static_cast<int>(dates_.back().addYears(-1).daysTo(dates_.back())));
    for (int i = 0; i < static_cast<int>(lots_.size()); ++i) {
        const Lot &l = lots_[i];
        if (l.day >= firstGstDay)
            lot.bind(13, items_[l.item].gstRateBp);
        else
            lot.bind(13);
        lot.bind(1, i + 1);
        lot.bind(2, l.item + 1);
        lot.bind(3, l.quantity);
        lot.bind(4, l.price);
        lot.bind(5, date(l.day));
        lot.bind(6, l.supplier < 0 ? "" : Suppliers[l.supplier]);
        lot.bind(7, l.billNo ? "Bill no. " + std::to_string(l.billNo) : std::string());
        lot.bind(8, l.createdBy);
        lot.bind(9, stamp(l.day, l.seconds, i % 1000));
        lot.bind(10, l.loss);
        lot.bind(11, l.remaining <= 0 ? 1 : 0);
        // One item in five keeps: its lots expire four to eight months after purchase. Taken
        // from the lot's own numbers, so the rest of the store stays as it was generated.
        if (l.item % 5 == 0)
            lot.bind(12, QDate::fromString(QString::fromStdString(date(l.day)), Qt::ISODate)
                             .addDays(120 + (i * 7) % 120)
                             .toString(Qt::ISODate)
                             .toStdString());
        else
            lot.bind(12);
        lot.exec();
        lot.reset();
    }

    SQLite::Statement sale(db, "INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                               "margin_used, sale_date, receipt_number, transaction_id, notes, sold_by, purchase_id, "
                               "buyer_id, created_at, list_rate_paise, discount_paise, bill_discount_paise, "
                               "taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise, amount_paise, "
                               "round_off_paise, hsn, place_of_supply, buyer_gstin) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The items as the pricing rule reads them.
    std::vector<::Item> priced(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        priced[i].profitMargin = items_[i].margin;
        priced[i].hsn = QString::fromLatin1(items_[i].hsn);
        priced[i].gstRateBp = items_[i].gstRateBp;
    }
    std::string receipt;
    std::string created;
    std::string saleDate;
    std::string compactDate;
    std::vector<const SaleLine *> bill;
    // Writes one bill's lines; from the first GST day on, priced by the rule with the tax and the
    // round-off as the sale service stores them (the round-off on the bill's first line).
    const auto flush = [&] {
        if (bill.empty())
            return;
        const SaleLine &head = *bill.front();
        saleDate = date(head.day);
        compactDate = saleDate.substr(0, 4) + saleDate.substr(5, 2) + saleDate.substr(8, 2);
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04d", head.serial);
        receipt = "DS-" + compactDate + '-' + serial;
        created = stamp(head.day, head.seconds, (head.serial * 37) % 1000);
        const bool taxed = head.day >= firstGstDay;
        PricedBill pricedBill;
        std::string placeOfSupply;
        std::string buyerGstin;
        if (taxed) {
            const BuyerTax tax = head.buyer ? buyerTax(head.buyer) : BuyerTax{};
            placeOfSupply = tax.state.empty() ? std::string(ShopState) : tax.state;
            buyerGstin = tax.gstin;
            QList<BillLine> lines;
            for (const SaleLine *s : bill) {
                PurchaseLot lot;
                lot.purchasePrice = lots_[s->lot].price;
                lines.append({priced[lots_[s->lot].item], lot, s->quantity, {}});
            }
            // One bill in twenty has a 2 % discount, within an operator's limit.
            const Discount discount = head.serial % 20 == 7 ? Discount::percent(200) : Discount{};
            pricedBill = priceBill(
                lines, discount,
                {GstRegistration::Regular, QString::fromLatin1(ShopState), QString::fromStdString(placeOfSupply)},
                true);
        }
        for (std::size_t k = 0; k < bill.size(); ++k) {
            const SaleLine &s = *bill[k];
            const Lot &l = lots_[s.lot];
            const Item &it = items_[l.item];
            sale.bind(1, l.item + 1);
            sale.bind(2, s.quantity);
            sale.bind(3, l.price * (1 + it.margin / 100));
            sale.bind(4, l.price);
            sale.bind(5, it.margin);
            sale.bindNoCopy(6, saleDate);
            sale.bindNoCopy(7, receipt);
            sale.bindNoCopy(8, receipt);
            sale.bind(9, s.note < 0 ? "" : SaleNotes[s.note]);
            sale.bind(10, s.seller);
            sale.bind(11, s.lot + 1);
            if (s.buyer)
                sale.bind(12, s.buyer);
            else
                sale.bind(12);
            sale.bindNoCopy(13, created);
            if (taxed) {
                const PricedLine &p = pricedBill.lines.at(static_cast<qsizetype>(k));
                sale.bind(14, static_cast<std::int64_t>(p.listRatePaise));
                sale.bind(15, static_cast<std::int64_t>(p.lineDiscountPaise));
                sale.bind(16, static_cast<std::int64_t>(p.billDiscountPaise));
                sale.bind(17, static_cast<std::int64_t>(p.taxablePaise));
                sale.bind(18, p.taxRateBp);
                sale.bind(19, static_cast<std::int64_t>(p.cgstPaise));
                sale.bind(20, static_cast<std::int64_t>(p.sgstPaise));
                sale.bind(21, static_cast<std::int64_t>(p.igstPaise));
                sale.bind(22, static_cast<std::int64_t>(p.amountPaise));
                sale.bind(23, static_cast<std::int64_t>(k == 0 ? pricedBill.roundOffPaise : 0));
                sale.bind(24, it.hsn);
                sale.bindNoCopy(25, placeOfSupply);
                if (buyerGstin.empty())
                    sale.bind(26);
                else
                    sale.bindNoCopy(26, buyerGstin);
            } else {
                for (int column = 14; column <= 26; ++column)
                    sale.bind(column);
            }
            sale.exec();
            sale.reset();
        }
        bill.clear();
    };
    for (const SaleLine &s : sales_) {
        if (!bill.empty() && (s.day != bill.front()->day || s.serial != bill.front()->serial))
            flush();
        bill.push_back(&s);
    }
    flush();

    std::sort(returns_.begin(), returns_.end(), [](const Return &a, const Return &b) { return a.day < b.day; });
    SQLite::Statement ret(db, "INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, reason, "
                              "returned_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const Return &r : returns_) {
        ret.bind(1, r.lot + 1);
        ret.bind(2, lots_[r.lot].item + 1);
        ret.bind(3, r.quantity);
        ret.bind(4, date(r.day));
        ret.bind(5, ReturnReasons[r.reason]);
        ret.bind(6, r.user);
        ret.bind(7, stamp(r.day, r.seconds, r.lot % 1000));
        ret.exec();
        ret.reset();
    }

    // Demand: older entries are mostly approved and converted; the last two weeks are mostly open.
    // Approved demand older than two months has been bought in: a shop does not carry years of
    // open requests, and the suggested purchases read what is still open.
    SQLite::Statement demand(db,
                             "INSERT INTO demand_log (item_id, demand_date, quantity, buyer_id, notes, recorded_by, "
                             "created_at, is_approved, approved_by, approved_at, is_converted, converted_at, "
                             "converted_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const std::vector<int> demandPerDay = spread(scaled(110000), dates_, rng_);
    for (int d = 0; d < days_; ++d) {
        for (int k = 0; k < demandPerDay[d]; ++k) {
            int itemIndex = pickItem(d);
            if (itemIndex < 0)
                itemIndex = rng_.below(static_cast<int>(items_.size()));
            const UnitRule &unit = *items_[itemIndex].unit;
            const int seconds = 9 * 3600 + rng_.below(12 * 3600);
            const bool recent = lastDay - d < 14;
            const bool approved = rng_.chance(recent ? 0.4 : 0.75);
            const bool converted = approved && (lastDay - d > 60 || rng_.chance(recent ? 0.3 : 0.85));
            demand.bind(1, itemIndex + 1);
            demand.bind(2, date(d));
            demand.bind(3, stepsOf(unit, 2, 6));
            if (rng_.chance(0.85))
                demand.bind(4, rng_.between(1, buyers_));
            else
                demand.bind(4);
            demand.bind(5, rng_.chance(0.1) ? DemandNotes[rng_.below(static_cast<int>(std::size(DemandNotes)))] : "");
            demand.bind(6, rng_.between(1, 4));
            demand.bind(7, stamp(d, seconds, k % 1000));
            demand.bind(8, approved ? 1 : 0);
            const int approvedDay = std::min(lastDay, d + rng_.between(0, 3));
            if (approved) {
                demand.bind(9, rng_.between(1, 2));
                demand.bind(10, stamp(approvedDay, approvedDay == d ? seconds + 1800 : 10 * 3600, k % 997));
            } else {
                demand.bind(9);
                demand.bind(10);
            }
            demand.bind(11, converted ? 1 : 0);
            if (converted) {
                const int convertedDay = std::min(lastDay, approvedDay + rng_.between(0, 5));
                demand.bind(12, stamp(convertedDay, convertedDay == d ? seconds + 3600 : 16 * 3600, k % 991));
                demand.bind(13, rng_.between(1, 4));
            } else {
                demand.bind(12);
                demand.bind(13);
            }
            demand.exec();
            demand.reset();
        }
    }
}

// Buyers' returns of about one transaction in fifty (a fixed pattern of its first line, so the
// rest of the store stays as it was), each as the return service writes one: on the day of the
// sale or up to three days later, by the one who sold it; a fourth of them the whole bill (its
// round-off given back), the others the first line of a longer bill or half of a one-line bill.
// Each line's refund is its share of what it charged (returnedShare), paid out over the modes the
// sale was paid in (splitRefund: credit, card, UPI, then cash). Goods go back into their lot while
// it is open; a used-up lot takes them as damage ("Damaged"), so no lot is opened again.
void writeBuyerReturns(StoreConnection &db, const QDate &today)
{
    const QString chosen = u"SELECT transaction_id FROM sales GROUP BY transaction_id "
                           "HAVING (MIN(id) * 2246822519) % 50 = 17"_s;
    QList<QList<Sale>> bills;
    db.forEachRow(u"SELECT * FROM sales WHERE transaction_id IN ("_s + chosen + u") ORDER BY transaction_id, id"_s, {},
                  [&](const Row &row) {
                      Sale line = Sale::fromMap(row);
                      if (bills.isEmpty() || bills.last().first().transactionId != line.transactionId)
                          bills.append(QList<Sale>());
                      bills.last().append(line);
                  });
    QHash<QString, QHash<PaymentMode, qint64>> paid;
    db.forEachRow(u"SELECT transaction_id, mode, amount FROM sale_payments WHERE transaction_id IN ("_s + chosen +
                      u")"_s,
                  {}, [&](const Row &row) {
                      paid[row.toText(u"transaction_id"_s)]
                          [paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash)] +=
                          toPaise(row.toReal(u"amount"_s));
                  });
    QSet<qint64> usedUp;
    db.forEachRow(u"SELECT id FROM purchases WHERE is_archived = 1"_s, {},
                  [&](const Row &row) { usedUp.insert(row.toInt(u"id"_s)); });

    struct Returned
    {
        QString date;
        const QList<Sale> *bill = nullptr;
        QList<std::pair<const Sale *, double>> lines;
        bool whole = false;
    };
    std::vector<Returned> returns;
    returns.reserve(std::size_t(bills.size()));
    const QString todayText = today.toString(Qt::ISODate);
    for (const QList<Sale> &bill : std::as_const(bills)) {
        const Sale &first = bill.first();
        const auto pattern = static_cast<std::uint64_t>(first.id) * 40503u;
        Returned r;
        r.bill = &bill;
        r.date = std::min(QDate::fromString(first.saleDate, Qt::ISODate)
                              .addDays(static_cast<qint64>(pattern % 4))
                              .toString(Qt::ISODate),
                          todayText);
        r.whole = pattern % 16 < 4;
        if (r.whole)
            for (const Sale &line : bill)
                r.lines.append({&line, line.quantity});
        else if (bill.size() > 1)
            r.lines.append({&first, first.quantity});
        else
            r.lines.append({&first, first.quantity / 2});
        returns.push_back(r);
    }
    std::stable_sort(returns.begin(), returns.end(),
                     [](const Returned &a, const Returned &b) { return a.date < b.date; });

    SQLite::Database &sqlite = db.sqlite();
    SQLite::Statement head(sqlite, "INSERT INTO sale_returns (return_number, transaction_id, return_date, buyer_id, "
                                   "reason, goods, refund_paise, round_off_paise, returned_by, created_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement line(sqlite, "INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, "
                                   "quantity, refund_paise, taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, "
                                   "igst_paise) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement refund(sqlite, "INSERT INTO sale_return_refunds (return_id, mode, amount_paise, buyer_id, "
                                     "refund_date) VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement damage(sqlite, "UPDATE purchases SET loss_qty = loss_qty + ? WHERE id = ?");
    const char *const reasons[] = {"Changed mind", "Wrong item", "Damaged", "Expired"};
    QString day;
    int serial = 0;
    for (const Returned &r : returns) {
        const Sale &first = r.bill->first();
        serial = r.date == day ? serial + 1 : 1;
        day = r.date;
        bool usesUsedUpLot = false;
        for (const auto &[sold, quantity] : r.lines)
            usesUsedUpLot = usesUsedUpLot || usedUp.contains(sold->purchaseId.value_or(0));
        const auto pattern = static_cast<std::uint64_t>(first.id) * 2654435761u;
        const bool writeOff = usesUsedUpLot || pattern % 8 == 0;
        const char *reason = usesUsedUpLot ? "Damaged" : reasons[pattern % 4];
        qint64 saleTotal = 0, roundOff = 0, refundTotal = 0;
        for (const Sale &sold : *r.bill) {
            saleTotal += sold.amountPaise() + sold.roundOffPaise.value_or(0);
            roundOff += sold.roundOffPaise.value_or(0);
        }
        QList<ReturnedMoney> money;
        for (const auto &[sold, quantity] : r.lines) {
            money.append(returnedShare(*sold, 0, quantity));
            refundTotal += money.last().refundPaise;
        }
        if (!r.whole)
            roundOff = 0;
        refundTotal += roundOff;
        QList<std::pair<PaymentMode, qint64>> left;
        const auto parts = paid.constFind(first.transactionId);
        if (parts == paid.cend())
            left.append({PaymentMode::Cash, saleTotal});
        else
            for (auto it = parts->cbegin(); it != parts->cend(); ++it)
                left.append({it.key(), it.value()});

        const std::string number =
            QString(u"CN-"_s + QString(r.date).remove(u'-') + u"-%1"_s.arg(serial, 4, 10, QLatin1Char('0')))
                .toStdString();
        head.bind(1, number);
        head.bind(2, first.transactionId.toStdString());
        head.bind(3, r.date.toStdString());
        if (first.buyerId)
            head.bind(4, static_cast<std::int64_t>(*first.buyerId));
        else
            head.bind(4);
        head.bind(5, reason);
        head.bind(6, writeOff ? "write_off" : "back");
        head.bind(7, static_cast<std::int64_t>(refundTotal));
        head.bind(8, static_cast<std::int64_t>(roundOff));
        head.bind(9, static_cast<std::int64_t>(first.soldBy));
        head.bind(10, QString(r.date + u"T17:%1:00.000"_s.arg(serial % 60, 2, 10, QLatin1Char('0'))).toStdString());
        head.exec();
        head.reset();
        const std::int64_t id = sqlite.getLastInsertRowid();
        for (qsizetype k = 0; k < r.lines.size(); ++k) {
            const Sale &sold = *r.lines.at(k).first;
            const ReturnedMoney &m = money.at(k);
            line.bind(1, id);
            line.bind(2, static_cast<std::int64_t>(sold.id));
            line.bind(3, static_cast<std::int64_t>(sold.itemId));
            line.bind(4, static_cast<std::int64_t>(*sold.purchaseId));
            line.bind(5, r.lines.at(k).second);
            line.bind(6, static_cast<std::int64_t>(m.refundPaise));
            line.bind(7, static_cast<std::int64_t>(m.taxablePaise));
            if (sold.taxRateBp)
                line.bind(8, *sold.taxRateBp);
            else
                line.bind(8);
            line.bind(9, static_cast<std::int64_t>(m.cgstPaise));
            line.bind(10, static_cast<std::int64_t>(m.sgstPaise));
            line.bind(11, static_cast<std::int64_t>(m.igstPaise));
            line.exec();
            line.reset();
            if (writeOff) {
                damage.bind(1, r.lines.at(k).second);
                damage.bind(2, static_cast<std::int64_t>(*sold.purchaseId));
                damage.exec();
                damage.reset();
            }
        }
        for (const auto &[mode, paise] : splitRefund(refundTotal, left)) {
            // A credit part goes to the buyer's account; a sale without a buyer is refunded in cash.
            const PaymentMode paidIn = mode == PaymentMode::Credit && !first.buyerId ? PaymentMode::Cash : mode;
            refund.bind(1, id);
            refund.bind(2, paymentModeKey(paidIn).toStdString());
            refund.bind(3, static_cast<std::int64_t>(paise));
            if (first.buyerId)
                refund.bind(4, static_cast<std::int64_t>(*first.buyerId));
            else
                refund.bind(4);
            refund.bind(5, r.date.toStdString());
            refund.exec();
            refund.reset();
        }
    }
}

// Every day with sales or payments received before today closed, in date order, by one of the
// two admins at half past nine: a float of 2,000 at the first close, carried over; most counts
// match, some are short and a few over. The figures are the service's own, so they agree with
// whatever payments the store holds; today stays open.
void writeDayCloses(StoreConnection &db, const QString &today)
{
    QStringList days;
    db.forEachRow(u"SELECT sale_date AS day FROM sales WHERE sale_date < ?1 GROUP BY sale_date UNION "
                  "SELECT payment_date FROM buyer_payments WHERE payment_date < ?1 GROUP BY payment_date UNION "
                  "SELECT refund_date FROM sale_return_refunds WHERE refund_date < ?1 GROUP BY refund_date "
                  "ORDER BY 1"_s,
                  {today}, [&](const Row &row) { days.append(row.toText(u"day"_s)); });
    SQLite::Statement close(db.sqlite(),
                            "INSERT INTO day_closes (close_date, opening_float, cash_sales, upi_sales, card_sales, "
                            "credit_sales, cash_received, upi_received, card_received, expected_cash, counted_cash, "
                            "closed_by, closed_at, cash_refunds_paise, upi_refunds_paise, card_refunds_paise, "
                            "credit_refunds_paise) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (qsizetype i = 0; i < days.size(); ++i) {
        DayCloseFigures f = DayCloseService::instance().figures(days.at(i));
        if (!f.floatFromClose)
            f.openingFloat = 2000.0;
        const double expected = f.expectedCash();
        // A fixed pattern, not the simulation's random stream: the rest of the store stays as
        // it was generated.
        const int kind = static_cast<int>((i * 7919) % 100);
        const double off = kind < 8 ? -10.0 * (1 + (i * 31) % 20) : kind < 11 ? 5.0 * (1 + (i * 17) % 4) : 0.0;
        const std::string day = days.at(i).toStdString();
        close.bind(1, day);
        close.bind(2, f.openingFloat);
        close.bind(3, f.cashSales);
        close.bind(4, f.upiSales);
        close.bind(5, f.cardSales);
        close.bind(6, f.creditSales);
        close.bind(7, f.cashReceived);
        close.bind(8, f.upiReceived);
        close.bind(9, f.cardReceived);
        close.bind(10, expected);
        close.bind(11, std::max(0.0, expected + off));
        close.bind(12, static_cast<int>(1 + i % 2));
        close.bind(13, day + "T21:30:00.000");
        close.bind(14, static_cast<std::int64_t>(f.cashRefundsPaise));
        close.bind(15, static_cast<std::int64_t>(f.upiRefundsPaise));
        close.bind(16, static_cast<std::int64_t>(f.cardRefundsPaise));
        close.bind(17, static_cast<std::int64_t>(f.creditRefundsPaise));
        close.exec();
        close.reset();
    }
}

// Accounts of the buyers: about two in five of their sales are on credit, and they pay now and
// then, most of what they owe; one buyer in ten has stopped paying in the last four months, so
// every age of dues is present. One payment in two hundred was taken back the next day. Read
// from the sales just written, with a generator of its own so the rest of the store stays as it
// was.
void writeAccounts(SQLite::Database &db)
{
    // A credit is its transaction's total as the till takes it: the sum of its lines' amounts
    // (each rounded to paise, or as stored with its tax) and the bill's round-off.
    const QString total = u"(SUM(COALESCE(amount_paise, "_s + linePaiseSql(u"quantity"_s, u"sale_price_per_unit"_s) +
                          u")) + SUM(COALESCE(round_off_paise, 0)))"_s;
    db.exec(QString(u"INSERT INTO sale_payments (transaction_id, mode, amount, cash_received, buyer_id, payment_date, "
                    "created_at) SELECT transaction_id, 'credit', "_s +
                    total +
                    u" / 100.0, NULL, MIN(buyer_id), MIN(sale_date), MIN(created_at) FROM sales WHERE buyer_id IS NOT "
                    "NULL GROUP BY transaction_id HAVING (MIN(id) * 2654435761) % 100 < 40 AND "_s +
                    total + u" > 0 ORDER BY MIN(id)"_s)
                .toStdString());
    const QDate today = QDate::currentDate();
    Rng rng(0x5EED0A11);
    SQLite::Statement credits(db, "SELECT buyer_id, payment_date, amount FROM sale_payments WHERE mode = 'credit' "
                                  "ORDER BY buyer_id, payment_date, id");
    SQLite::Statement pay(db, "INSERT INTO buyer_payments (buyer_id, amount, mode, payment_date, note, reverses_id, "
                              "received_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const char *const modes[] = {"cash", "cash", "upi", "upi", "card"};
    const auto insert = [&](std::int64_t buyer, double amount, const char *mode, const QDate &day, const char *note,
                            std::int64_t reverses) {
        pay.bind(1, buyer);
        pay.bind(2, amount);
        pay.bind(3, mode);
        pay.bind(4, day.toString(Qt::ISODate).toStdString());
        pay.bind(5, note);
        if (reverses)
            pay.bind(6, reverses);
        else
            pay.bind(6);
        pay.bind(7, rng.between(1, 4));
        pay.bind(8, QString(day.toString(Qt::ISODate) + u" 18:%1:00"_s.arg(rng.between(10, 59))).toStdString());
        pay.exec();
        pay.reset();
        return db.getLastInsertRowid();
    };
    std::int64_t buyer = 0;
    double owed = 0;
    QDate lastPaid;
    int wait = 0;
    while (credits.executeStep()) {
        const std::int64_t id = credits.getColumn(0).getInt64();
        const QDate day = QDate::fromString(QString::fromStdString(credits.getColumn(1).getString()), Qt::ISODate);
        if (id != buyer) {
            buyer = id;
            owed = 0;
            lastPaid = day;
            wait = rng.between(15, 45);
        }
        owed += credits.getColumn(2).getDouble();
        const bool stopped = buyer % 10 == 0 && day.daysTo(today) < 120;
        if (stopped || lastPaid.daysTo(day) < wait || owed < 1)
            continue;
        const double amount = std::max(1.0, std::floor(owed * rng.range(0.6, 1.0)));
        const std::int64_t paid = insert(buyer, amount, modes[rng.below(5)], day, "", 0);
        if (rng.chance(0.005) && day < today)
            insert(buyer, -amount, modes[0], day.addDays(1), "Entered twice", paid);
        else
            owed -= amount;
        lastPaid = day;
        wait = rng.between(15, 45);
    }
    // The bills of the GST year were each paid as the sale service takes a payment: the
    // whole total, by cash, UPI or card where not on credit (a fixed pattern of the number).
    db.exec(QString(u"INSERT INTO sale_payments (transaction_id, mode, amount, cash_received, buyer_id, payment_date, "
                    "created_at) SELECT transaction_id, CASE (MIN(id) * 40503) % 10 WHEN 0 THEN 'card' WHEN 1 THEN "
                    "'upi' WHEN 2 THEN 'upi' WHEN 3 THEN 'upi' ELSE 'cash' END, "_s +
                    total +
                    u" / 100.0, NULL, NULL, MIN(sale_date), MIN(created_at) FROM sales s WHERE tax_rate_bp IS NOT "
                    "NULL AND NOT EXISTS (SELECT 1 FROM sale_payments p WHERE p.transaction_id = s.transaction_id) "
                    "GROUP BY transaction_id HAVING "_s +
                    total + u" > 0 ORDER BY MIN(id)"_s)
                .toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || std::atoi(argv[2]) < 1 || std::atoi(argv[2]) > 20) {
        std::fprintf(stderr, "usage: quorvel_bench_gen <path.db> <years 1..20>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int years = std::atoi(argv[2]);
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s already exists; the generator only makes new stores\n", argv[1]);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    Shop shop(years);
    shop.simulate();
    const qint64 simulated = timer.elapsed();

    auto &store = DatabaseService::instance();
    try {
        store.initialize(path).waitForFinished();
        store
            .run([&shop] {
                auto &db = DatabaseService::instance().db();
                SQLite::Database &sqlite = db.sqlite();
                // A throw-away bulk load: nothing is lost if the machine stops half-way.
                sqlite.exec("PRAGMA synchronous = OFF");
                sqlite.exec("PRAGMA cache_size = -262144");
                StoreConnection::Transaction transaction(db);
                shop.write(sqlite);
                writeAccounts(sqlite);
                // Refunds go out in the modes the sales were paid in: after the accounts.
                writeBuyerReturns(db, QDate::currentDate());
                // The closes count the payments received: after the accounts.
                writeDayCloses(db, QDate::currentDate().toString(Qt::ISODate));
                transaction.commit();
            })
            .waitForFinished();
    } catch (const StoreError &e) {
        std::fprintf(stderr, "cannot make %s: %s\n", argv[1], e.what());
        return 1;
    }

    const char *const tables[] = {"users",        "business",         "partners",       "items",
                                  "buyers",       "purchases",        "sales",          "purchase_returns",
                                  "demand_log",   "sale_payments",    "buyer_payments", "day_closes",
                                  "sale_returns", "sale_return_lines"};
    const auto counts =
        store
            .run([&tables] {
                SQLite::Database &db = DatabaseService::instance().db().sqlite();
                std::vector<std::pair<std::string, long long>> rows;
                for (const char *table : tables)
                    rows.emplace_back(table, db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64());
                rows.emplace_back("transactions",
                                  db.execAndGet("SELECT COUNT(DISTINCT transaction_id) FROM sales").getInt64());
                rows.emplace_back("archived lots",
                                  db.execAndGet("SELECT COUNT(*) FROM purchases WHERE is_archived = 1").getInt64());
                rows.emplace_back("lots with damage",
                                  db.execAndGet("SELECT COUNT(*) FROM purchases WHERE loss_qty > 0").getInt64());
                rows.emplace_back("approved demand",
                                  db.execAndGet("SELECT COUNT(*) FROM demand_log WHERE is_approved = 1").getInt64());
                rows.emplace_back("converted demand",
                                  db.execAndGet("SELECT COUNT(*) FROM demand_log WHERE is_converted = 1").getInt64());
                return rows;
            })
            .result();
    store.close();

    std::printf("%s: %d year(s) in %.1f s (simulation %.1f s)\n", argv[1], years, timer.elapsed() / 1000.0,
                simulated / 1000.0);
    for (const auto &[table, count] : counts)
        std::printf("  %-18s %lld\n", table.c_str(), count);
    return 0;
}
