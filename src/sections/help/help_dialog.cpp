/*
 * Builds the help window: a glossary, a step-by-step guide and a page on user roles, each in its
 * own scrolling tab. The texts live in two static tables, sections() and roleCards(), and small
 * builder functions turn each entry into labels and layouts, with textPage() and rolesPage()
 * putting the results into scroll areas. The constructor sizes the card to the calling window,
 * slices the section table by position into the first two tabs, and links the tab bar to the page
 * stack. Tabs and pages match by index alone, so both must be added in the same order.
 */
#include "sections/help/help_dialog.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/underline_tabs.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Chooses how textPage() lays out a section's entries: Term puts the name in a narrow column
// beside its text, Step puts a bold heading above its text.
enum class Kind { Term, Step };

// A heading with its entries: terms (glossary) or steps (guide).
struct Section
{
    // Shown above the entries through sectionHeading().
    QString heading;
    // One kind serves the whole section, so terms and steps can't be mixed under one heading.
    Kind kind;
    // Pairs of title and text, shown in list order. The texts are plain: the row builders show
    // characters such as < and & as written, so markup put here would appear literally.
    QList<std::pair<QString, QString>> entries;
};

// What roleCard() needs to draw one role: the icon, name and colour of the head, and the two
// bullet lists below it.
struct RoleCard
{
    // Drawn at 20 px in the middle of a 34 px tinted square.
    IconName icon;
    QString name;
    // The base colour. The border and the icon's background use it at low opacity, while the icon
    // and name take a readable shade derived from it.
    QColor color;
    // One bullet per string, under a green "Can Access" pill.
    QStringList canAccess;
    // May be empty, as for Super Admin; the card then has no "Restricted" column and the first
    // column takes the full width.
    QStringList restricted;
};

// The texts of the first two tabs. The order matters: the constructor takes entries 0 to 2 as the
// glossary and 3 to 5 as the guide, so a section added or moved here also needs those slices
// changed, or it lands in the wrong tab or in none.
const QList<Section> &sections()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and opening the dialog again doesn't rebuild the list.
    static const QList<Section> all{
    {u"Stock & Transactions"_s, Kind::Term,
     {
        {u"Buyer"_s,
         u"A person or business that purchases goods from your shop. Buyers are registered in the system and can be linked to sales and demand logs. Buyer names are stored in ALL CAPS."_s},
        {u"Purchase"_s,
         u"A record of stock bought from a supplier. Each purchase entry captures the item, quantity, price per unit, and purchase date, creating a stock lot that can be sold from."_s},
        {u"Sale"_s,
         u"A transaction where stock is sold to a buyer at a specified sale price. Each sale line item is fulfilled from a purchase lot, which reduces the remaining stock of that lot."_s},
        {u"Demand"_s,
         u"A request or order from a buyer for a specific quantity of one or more items. Demand logs capture what buyers want to buy and help plan future purchases. A demand log can be converted directly into a purchase."_s},
        {u"Damage"_s,
         u"Damage is reported against a purchase lot for a quantity of stock that is rotten, expired, or otherwise unsellable. Damage is always recorded against a specific purchase and reduces the remaining available stock. The monetary value of damaged stock is counted as a loss in the P&L report."_s},
        {u"Return"_s,
         u"Stock returned to the supplier from a purchase lot. A return reduces the available inventory for that lot but has no monetary loss — the supplier credits the amount back. All returns are logged in the Return Log tab in Purchases."_s},
     }},
    {u"Inventory & Items"_s, Kind::Term,
     {
        {u"Item Master"_s,
         u"The catalog of all products that can be bought, sold, or demanded in the system. Each item has a name and a unit of measurement (e.g., kg, lt, Nos). Inactive items do not appear in purchase or sale forms."_s},
        {u"Inventory"_s,
         u"The current remaining stock of all active purchase lots, calculated as: Purchased Qty − Sold Qty − Damaged Qty − Returned Qty. Items are colour-coded: green (>50% remaining), orange (15–50%), red (<15%)."_s},
        {u"Purchase Lot"_s,
         u"Each individual purchase entry is a lot. Sales track exactly which lot the sold stock came from, so cost is accurately attributed per sale."_s},
        {u"Archived Purchase"_s,
         u"A purchase lot where all stock has been fully sold, damaged, or returned. Archived lots are hidden from the active purchases view but are retained in history and included in reports."_s},
     }},
    {u"Finance & Reports"_s, Kind::Term,
     {
        {u"Profit"_s,
         u"Net financial gain for a period: Sale Value − Purchase Cost of Sold Stock − Damage Value. Shown in GREEN in the dashboard."_s},
        {u"Loss (monetary)"_s,
         u"Occurs when total costs (purchase cost of sold items + damage value) exceed revenue from sales for a given period. Shown in RED in the dashboard. The word \"Loss\" is always used in a monetary/financial context in this application."_s},
        {u"P&L Report"_s,
         u"Profit & Loss summary on the dashboard. For Today: per-item breakdown (Sold Qty, Stock on Hand, Damage Qty, Sale Value, Damage Value, Purchase Cost of Sold, Profit / Loss). For This Month or Custom Range: date-wise summary (Date, Sold Qty, Sale Amount, Cost of Sold, Profit / Loss)."_s},
        {u"Demand Status"_s,
         u"A comparison report in the Sales section (Demand Status tab) showing how much each buyer demanded vs how much was actually sold, per item. Red rows mean the buyer bought less than they demanded (shortfall). Green rows mean the demand was fully met."_s},
        {u"Damage Value"_s,
         u"The monetary cost of stock that was damaged: Damage Qty × Purchase Price of that lot. This is deducted from profit in all financial calculations."_s},
        {u"Forecast"_s,
         u"A demand prediction for each item based on historical buying patterns, helping you decide how much stock to purchase."_s},
        {u"Partners"_s,
         u"Business partners who share in the profits of the shop. Each partner has a configured profit-share percentage. The profit-share card on the dashboard shows each partner's monetary share for the selected period."_s},
        {u"Receipt"_s,
         u"A PDF document generated for a sale, showing buyer details, items sold, individual prices, and the total amount due."_s},
     }},
    {u"Daily Workflow"_s, Kind::Step,
     {
        {u"1 — Log buyer demands"_s,
         u"When a buyer calls or visits to place an order, go to the Demand section and tap \"Log Demand\". Select the buyer (or type a name), choose each item and the quantity requested, then save. Demands can be approved or rejected. An approved demand can be converted to a Purchase with one click via \"Convert to Purchase\"."_s},
        {u"2 — Record a purchase"_s,
         u"When you buy stock from a supplier, go to Purchases and tap \"Record Purchase\". Select the item, enter the quantity, purchase price per unit, and the date. The lot immediately becomes available stock for sales."_s},
        {u"3 — Record damage"_s,
         u"If any stock in a purchase lot becomes rotten or expired, open Purchases, find the lot, and click the red \"Record Damage\" button (↘ icon). Enter the damaged quantity. The lot's remaining stock will be reduced and the damage cost will be reflected in the P&L report."_s},
        {u"3b — Return stock to supplier"_s,
         u"If stock needs to go back to the supplier (wrong item, excess quantity, etc.), open Purchases, find the lot, and click the blue return button (↩ icon). Enter the return quantity, date, and an optional reason. The lot's remaining stock is reduced but no financial loss is recorded — the supplier credits you back. All returns appear in the \"Return Log\" tab in the Purchases section."_s},
        {u"4 — Record a sale"_s,
         u"Go to Sales and tap \"New Sale\". Optionally select a buyer. Add items, set quantities and sale price per unit. Save the sale. The sold quantities are automatically deducted from the matching purchase lots. You can then download a receipt PDF from the sales list."_s},
     }},
    {u"Sections at a Glance"_s, Kind::Step,
     {
        {u"Dashboard (Admin only)"_s,
         u"Financial overview for Today, This Month, or a custom date range. Shows total sales, purchases, profit or loss, a revenue-vs-cost bar chart, top items by revenue pie chart, per-item P&L table, and partner profit-share breakdown."_s},
        {u"Demand"_s,
         u"Log and manage buyer demand. Switch between Individual and Consolidated view. Consolidated view shows a matrix of all buyers vs. all items for quick comparison. Approved demands can be converted to purchases."_s},
        {u"Purchases"_s,
         u"Two tabs: \"Purchases\" lists all active lots with options to record damage (red button) or return stock to supplier (blue button). Toggle \"Show Archived\" to see fully consumed lots. \"Return Log\" tab lists every return — item, qty, date, reason, and who recorded it."_s},
        {u"Sales"_s,
         u"Two tabs: \"Sales Log\" shows transaction history — filter by date range, download PDF receipts, delete entries (Admin). \"Demand Status\" tab shows a buyer × item comparison of demanded vs sold quantities for any date range. Red rows indicate shortfall (sold less than demanded)."_s},
        {u"Inventory"_s,
         u"Real-time view of remaining stock per item, aggregated across all active purchase lots. A red badge on the nav item indicates how many items are critically low."_s},
        {u"Forecast"_s,
         u"Demand predictions per item based on historical demand patterns. Use this before making purchases to ensure you buy the right quantities."_s},
        {u"Item Master"_s,
         u"Add, edit, or deactivate items in the product catalog. Set the item's name and unit of measurement. Items can be imported in bulk via CSV. Deactivated items are hidden from purchase and sale forms."_s},
        {u"Buyers"_s,
         u"Register and manage buyer profiles (name, phone, address). Names are stored in ALL CAPS. Buyers can be linked to demand logs and sales for tracking."_s},
     }},
    {u"Tips"_s, Kind::Step,
     {
        {u"Always record damage promptly"_s,
         u"Record damage as soon as stock is identified as unsellable. Delaying damage entry inflates your apparent inventory and makes P&L figures inaccurate."_s},
        {u"Use demands before purchasing"_s,
         u"Log demands from buyers first, then use \"Convert to Purchase\" to automatically create a purchase entry — this avoids buying stock that nobody has ordered."_s},
        {u"Check the Dashboard daily (Admin)"_s,
         u"The \"Today\" view on the dashboard gives a quick snapshot of the day's activity with a per-item P&L table. Switch to \"This Month\" for a date-wise daily summary before reconciling with partners."_s},
        {u"Use Demand Status to spot fulfillment gaps"_s,
         u"After each day's sales, open Sales → Demand Status and check for red rows. A red row means a buyer received less than they ordered. Use this to catch missed deliveries before the buyer follows up."_s},
        {u"Return vs Damage — know the difference"_s,
         u"Use \"Return\" when stock goes back to the supplier and you expect a credit (no financial loss). Use \"Record Damage\" when stock is spoiled or unsellable (financial loss counted in P&L). Mixing them will skew your profit figures."_s},
     }},
    };
    return all;
}

// The roles in the order in which rolesPage() stacks their cards, from the widest access to the
// narrowest. The texts are only descriptions; changing them here changes no permission.
const QList<RoleCard> &roleCards()
{
    // Kept for the life of the program, like the section table. It stores base colours only; the
    // shades that depend on the theme are worked out in roleCard() each time a card is built.
    static const QList<RoleCard> cards{
        {"admin_panel_settings"_icon, u"Super Admin"_s, StatusColors::DeepPurple,
         QStringList{u"Full access to all sections (Dashboard, Settings, all operations)"_s, u"Create, edit, and deactivate user accounts"_s, u"Change any user's role including other admins"_s, u"Configure business details (name, address, GSTIN)"_s, u"Add, edit, and remove profit-share partners"_s, u"All Admin and Operator capabilities"_s},
         QStringList{}},
        {"manage_accounts"_icon, u"Admin"_s, StatusColors::Blue,
         QStringList{u"Access Dashboard — view P&L, profit share, charts"_s, u"Access Settings — manage users, business setup, partners"_s, u"Record and delete purchases, sales, and damage"_s, u"Approve or reject demand logs"_s, u"Manage buyers, item master, inventory"_s, u"View and export reports and receipts"_s},
         QStringList{u"Cannot change a Super Admin's role or details"_s}},
        {"store"_icon, u"Shop Operator"_s, StatusColors::Teal,
         QStringList{u"Log and manage demand (add, approve, reject)"_s, u"Record purchases from suppliers"_s, u"Record damage against purchase lots"_s, u"Record sales and download receipts"_s, u"View inventory levels and low-stock alerts"_s, u"Browse item master and buyer list"_s, u"View sales forecast"_s},
         QStringList{u"Cannot access Dashboard (financial reports)"_s, u"Cannot access Settings (user management, business config, partners)"_s}},
    };
    return cards;
}

// Writes a colour as style sheet text with its own opacity, from 0 to 1; an alpha already held by
// the colour is ignored. Pure red at 0.4 gives "rgba(255, 0, 0, 0.4)".
QString rgba(const QColor &c, double alpha)
{
    // Each arg() call fills the lowest marker still left, so the calls must stay in the order red,
    // green, blue, alpha.
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The section heading: bold, small, primary, widened letters, over a 1.5 px primary line at 40 %.
QWidget *sectionHeading(const QString &text, QWidget *parent)
{
    // The theme is read while the heading is built and its colours are written into the style
    // sheets as fixed values.
    const ThemeColors &c = AppTheme::current();
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(6);
    auto *label = new QLabel(text, box);
    label->setObjectName(u"helpHeading"_s);
    QFont f = label->font();
    f.setPointSizeF(9.5);
    f.setBold(true);
    // Absolute spacing is in pixels, so 0.8 is added between letters whatever the font size;
    // percentage spacing would need a value around 100 instead.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    label->setStyleSheet(u"color: %1;"_s.arg(c.primary.name()));
    auto *line = new QFrame(box);
    line->setFixedHeight(2);
    line->setStyleSheet(u"background: %1; border: none;"_s.arg(rgba(c.primary, 0.4)));
    layout->addWidget(label);
    layout->addWidget(line);
    return box;
}

// One glossary line: the term on the left, its explanation on the right. Both labels are
// top-aligned or fill the row, so a long explanation grows downwards while the term stays beside
// its first line.
QWidget *termRow(const QString &term, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto *name = new QLabel(term, row);
    name->setObjectName(u"helpTerm"_s);
    // Every row has its own layout, so nothing else lines the rows up with each other. The fixed
    // width makes all explanations start at the same x position, and word wrap lets a longer term
    // break instead of being cut off.
    name->setFixedWidth(160);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    name->setStyleSheet(u"font-weight: 700;"_s);
    auto *body = new QLabel(text, row);
    body->setObjectName(u"helpText"_s);
    body->setWordWrap(true);
    // By default a label guesses whether its text is rich text. Some explanations contain < and >,
    // as in "red (<15%)", so plain text is forced to keep them from being read as tags.
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(name, 0, Qt::AlignTop);
    // The stretch of 1 gives the explanation all the width that the fixed term column leaves.
    layout->addWidget(body, 1);
    return row;
}

// One guide entry: a bold heading with its text below it across the full width. Unlike termRow()
// it shows the text as rich text, which is why the text is escaped first.
QWidget *stepBlock(const QString &heading, const QString &text, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 2, 0, 4);
    layout->setSpacing(4);
    auto *title = new QLabel(heading, block);
    title->setObjectName(u"helpStep"_s);
    title->setStyleSheet(u"font-weight: 700;"_s);
    auto *body = new QLabel(block);
    body->setObjectName(u"helpText"_s);
    body->setWordWrap(true);
    // QLabel has no setting for line spacing, so the paragraph is wrapped in HTML that carries the
    // line height.
    body->setTextFormat(Qt::RichText);
    // Line height 1.5; the text itself is escaped, so it shows exactly as written.
    body->setText(u"<p style=\"line-height: 150%;\">%1</p>"_s.arg(text.toHtmlEscaped()));
    // Screen readers get the text without the paragraph markup and escapes.
    body->setAccessibleName(text);
    // text() on this label returns the HTML, so the original wording is kept in a property for
    // code that needs to read it back.
    body->setProperty("plainText", text);
    layout->addWidget(title);
    layout->addWidget(body);
    return block;
}

// A small rounded tag in a tinted version of the given colour. Text and background both come from
// AppTheme, so a caller passes just the base colour. The label would stretch with its layout, so
// the caller has to leave it room to stay narrow, as bulletColumn() does.
QWidget *pill(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(u"helpPill"_s);
    // Margins rather than a style sheet padding: Qt drops that padding when a label inside a
    // scroll area is polished.
    label->setContentsMargins(10, 2, 10, 2);
    // This arg() call takes both strings at once and fills %1 and %2 in a single pass: the text
    // colour first, then the background.
    label->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; font-size: 8.5pt; font-weight: 700;"_s
                             .arg(AppTheme::tintText(color).name(), AppTheme::tint(color).name()));
    return label;
}

// A pill as title with one bullet row per string below it. The colour tints the pill and fills the
// dots. An empty list would give just the title, so roleCard() leaves out the whole column in that
// case.
QWidget *bulletColumn(const QString &title, const QStringList &items, const QColor &color, QWidget *parent)
{
    auto *column = new QWidget(parent);
    // The object name is derived from the visible title, so rewording "Can Access" in roleCard()
    // without changing it here would name both columns "restrictedColumn".
    column->setObjectName(title == u"Can Access"_s ? u"canAccessColumn"_s : u"restrictedColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->addWidget(pill(title, color, column));
    // The stretch takes the spare width, so the pill's background ends close to its text instead
    // of running across the column.
    head->addStretch();
    layout->addLayout(head);
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *dot = new QLabel(column);
        // The pixmap is made in device pixels and then told its ratio, so that painting can go on
        // in logical units and the dot stays sharp. At a ratio of 2 it holds 12 × 12 pixels but
        // still measures 6 × 6 in the layout.
        QPixmap pm(QSize(6, 6) * column->devicePixelRatioF());
        pm.setDevicePixelRatio(column->devicePixelRatioF());
        // A new pixmap's contents are undefined; without this fill the corners around the circle
        // could show stray pixels.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, 6, 6));
        // The painter would otherwise stay active on the pixmap until the end of the loop body,
        // while the label already takes the pixmap below.
        p.end();
        dot->setPixmap(pm);
        // The box is 16 high and the row is top-aligned, so the centred dot sits 5 px down, level
        // with the first line of text even when the text wraps to several lines.
        dot->setFixedSize(6, 16);
        dot->setAlignment(Qt::AlignCenter);
        auto *text = new QLabel(item, column);
        text->setObjectName(u"helpBullet"_s);
        text->setWordWrap(true);
        text->setStyleSheet(u"font-size: 9pt;"_s);
        row->addWidget(dot, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    // The two columns of a card share one height. The stretch takes the difference, so the shorter
    // list stays at the top instead of spreading its rows out.
    layout->addStretch();
    return column;
}

// The bordered card for one role: icon and name in the head, then the list of what is allowed and,
// if there is one, the list of what is not, side by side.
QWidget *roleCard(const RoleCard &role, QWidget *parent)
{
    auto *card = new QFrame(parent);
    // Spaces are removed because the name is also used as a style sheet selector, where a space
    // would separate two selectors. "Super Admin" becomes "roleCard_SuperAdmin".
    card->setObjectName(u"roleCard_"_s + QString(role.name).remove(u' '));
    // QLabel derives from QFrame, so a selector of QFrame alone would draw the border around the
    // labels inside the card too. The object name limits it to the card itself.
    card->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-radius: 12px; }"_s
                            .arg(card->objectName(), rgba(role.color, 0.35)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(card);
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    // The role's colour as a shade readable on the card in either theme (deep purple on the
    // dark card would fall far below 4.5:1).
    const QColor readable = AppTheme::tintText(role.color);
    icon->setPixmap(Icons::pixmap(role.icon, 20, readable));
    // The background uses the role's own colour at 12 %, not the readable shade, so it stays a
    // faint wash behind the icon.
    icon->setStyleSheet(u"background: %1; border-radius: 8px;"_s.arg(rgba(role.color, 0.12)));
    auto *name = new QLabel(role.name, card);
    name->setObjectName(u"roleName"_s);
    name->setStyleSheet(u"color: %1; font-size: 11pt; font-weight: 700;"_s.arg(readable.name()));
    head->addWidget(icon);
    head->addWidget(name);
    head->addStretch();
    layout->addLayout(head);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(20);
    columns->addWidget(bulletColumn(u"Can Access"_s, role.canAccess, StatusColors::Green, card), 1);
    // Both columns have a stretch of 1 and share the width equally; without restrictions the first
    // one is alone and fills the row.
    if (!role.restricted.isEmpty())
        columns->addWidget(bulletColumn(u"Restricted"_s, role.restricted, StatusColors::Red, card), 1);
    layout->addLayout(columns);
    return card;
}

// Wraps a finished page so that it scrolls up and down only. The scroll area takes ownership of
// the content, which is why the page builders create it without a parent. The content needs its
// layout before it comes here, since QScrollArea may not show a widget whose layout is added
// later.
QScrollArea *scrollPage(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    // Keeps the content as wide as the visible area, so the labels wrap to it. With the horizontal
    // scroll bar switched off, text that didn't wrap would be cut off and out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Builds a glossary or guide page from a slice of the section table: for each section its heading,
// then its entries in the form its kind asks for. The list is read only during the call, so a
// temporary such as the result of mid() is fine.
QWidget *textPage(const QList<Section> &list, QWidget *parent)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 16, 16, 16);
    layout->setSpacing(8);
    for (const Section &section : list) {
        layout->addWidget(sectionHeading(section.heading, content));
        for (const auto &[title, text] : section.entries)
            layout->addWidget(section.kind == Kind::Term ? termRow(title, text, content)
                                                         : stepBlock(title, text, content));
        // Added to the normal spacing after every section, so a new heading stands clearly apart
        // from the entries above it.
        layout->addSpacing(18);
    }
    // On a page shorter than the visible area this takes the leftover height, so the rows keep
    // their natural spacing at the top.
    layout->addStretch();
    return scrollPage(content, parent);
}

// The third tab: a short introduction, one card per entry of roleCards(), and a note on where
// accounts are managed. It has its own builder because cards don't fit the title and text pairs of
// textPage().
QWidget *rolesPage(QWidget *parent)
{
    const ThemeColors &c = AppTheme::current();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(sectionHeading(u"Role Overview"_s, content));
    auto *overview = new QLabel(u"Quorvel has three user roles. Each role is assigned when the user account is "
                                "created by an admin. A user's role badge is always visible in the top-right "
                                "corner of the application."_s,
                                content);
    overview->setObjectName(u"helpText"_s);
    overview->setWordWrap(true);
    layout->addWidget(overview);
    for (const RoleCard &role : roleCards())
        layout->addWidget(roleCard(role, content));
    auto *note = new QFrame(content);
    note->setObjectName(u"helpNote"_s);
    // Limited to the note by its object name, since the labels inside are QFrames too and would
    // otherwise get the same background and rounded corners.
    note->setStyleSheet(u"QFrame#helpNote { background: %1; border-radius: 10px; }"_s.arg(c.surfaceContainerHigh.name()));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(10);
    auto *icon = new IconLabel(Icons::icon("info_outline"_icon, 20, &ThemeColors::primary), 20, note);
    auto *text = new QLabel(
        u"To add or modify user accounts, go to Settings → Manage Users (Admin or Super Admin required)."_s, note);
    text->setObjectName(u"helpText"_s);
    text->setWordWrap(true);
    text->setStyleSheet(u"font-size: 9pt;"_s);
    noteRow->addWidget(icon, 0, Qt::AlignTop);
    noteRow->addWidget(text, 1);
    layout->addWidget(note);
    layout->addStretch();
    return scrollPage(content, parent);
}

} // namespace

// An empty title goes to the base class because the dialog builds its own title row with icon and
// close button. The tab bar and the page stack start without a parent and get one when they are
// placed in the card's body.
HelpDialog::HelpDialog(QWidget *context)
    : CardDialog(context, QString()), tabs_(new QTabBar), pages_(new QStackedWidget)
{
    setObjectName(u"helpDialog"_s);
    setWindowTitle(u"Help & Reference"_s);
    // 860 × 680, but at least 40 from the window's sides and 32 from its top and bottom.
    QSize size(860, 680);
    // Without a calling window the full size is kept. In a window of 1280 × 720 the limit is 1200
    // × 656, so the card becomes 860 × 656; at 800 × 600 it becomes 720 × 536.
    if (context) {
        const QSize window = context->window()->size();
        size = size.boundedTo(QSize(window.width() - 80, window.height() - 64));
    }
    setCardSize(size.width(), size.height());

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *icon = new IconLabel(Icons::icon("help_outline"_icon, 26, &ThemeColors::primary), 26, card());
    auto *title = new QLabel(u"Help & Reference"_s, card());
    title->setObjectName(u"helpTitle"_s);
    title->setStyleSheet(u"font-size: 17pt; font-weight: 700;"_s);
    auto *close = new QToolButton(card());
    close->setObjectName(u"helpCloseButton"_s);
    close->setToolTip(u"Close"_s);
    // The button shows just an icon, so this is the name a screen reader announces.
    close->setAccessibleName(u"Close"_s);
    close->setIcon(Icons::icon("close"_icon, 18, &ThemeColors::onSurfaceVariant));
    close->setAutoRaise(true);
    close->setFixedSize(36, 36);
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(close);
    body()->addLayout(titleRow);

    tabs_->setObjectName(u"helpTabs"_s);
    body()->setSpacing(0);
    addUnderlineTabs(body(), tabs_, {u"Glossary"_s, u"How to Use"_s, u"User Roles"_s});

    // The first three sections are terms and the last three are steps. The pages must be added in
    // the order of the tab labels above, because the tab's index is used directly as the page's
    // index.
    const QList<Section> &all = sections();
    pages_->addWidget(textPage(all.mid(0, 3), card()));
    pages_->addWidget(textPage(all.mid(3, 3), card()));
    pages_->addWidget(rolesPage(card()));
    body()->addWidget(pages_, 1);
    tabs_->setCurrentIndex(0);
    pages_->setCurrentIndex(0);
    // Connected after both indexes are set to 0, so bar and stack start in step and every later
    // tab change carries over.
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    // Closes the dialog the same way as the Escape key, through reject().
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // With the focus on the tab bar, the left and right arrow keys switch tabs as soon as the
    // dialog opens.
    tabs_->setFocus();
}
