#include "widgets/left_nav_pane.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "widgets/confirm_dialog.h"
#include "utils/number_utils.h"
#include "widgets/store_call.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace Nav {

const QList<NavItem> &mainItems()
{
    static const QList<NavItem> items{
        {Dashboard, u"Dashboard"_s, "dashboard"_icon},
        {Demand, u"Demand"_s, "trending_up"_icon},
        {Purchases, u"Purchases"_s, "shopping_cart"_icon},
        {Sales, u"Sales"_s, "point_of_sale"_icon},
        {Inventory, u"Inventory"_s, "warehouse"_icon},
    };
    return items;
}

const QList<NavItem> &moreItems()
{
    static const QList<NavItem> items{
        {Forecast, u"Forecast"_s, "analytics"_icon},
        {ItemMaster, u"Item Master"_s, "inventory_2"_icon},
        {Buyers, u"Buyers"_s, "people"_icon},
    };
    return items;
}

QString label(int index)
{
    for (const auto *list : {&mainItems(), &moreItems()})
        for (const NavItem &item : *list)
            if (item.index == index)
                return item.label;
    return {};
}

IconName icon(int index)
{
    for (const auto *list : {&mainItems(), &moreItems()})
        for (const NavItem &item : *list)
            if (item.index == index)
                return item.icon;
    return "dashboard"_icon;
}

} // namespace Nav

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(u"navDivider"_s);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    return line;
}

// The "More" title and the "Sign Out" entry: an icon and a label, no selection.
class PlainTile final : public QAbstractButton
{
public:
    PlainTile(const QString &label, IconName icon, bool danger, QWidget *parent)
        : QAbstractButton(parent), icon_(icon), danger_(danger)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    void setTrailing(std::optional<IconName> icon)
    {
        trailing_ = icon;
        update();
    }
    QSize sizeHint() const override { return {204, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &c = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
        if (underMouse() || hasFocus()) {
            QColor bg = danger_ ? c.error : c.onSurface;
            bg.setAlphaF(0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(r, 10, 10);
        }
        const QColor fg = danger_ ? c.error : c.onSurfaceVariant;
        p.drawPixmap(int(r.left()) + 12, (height() - 20) / 2, Icons::pixmap(icon_, 20, fg));
        QFont f = font();
        f.setPointSizeF(10.5);
        f.setWeight(danger_ ? QFont::Medium : QFont::DemiBold);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(r.adjusted(44, 0, -28, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (trailing_)
            p.drawPixmap(int(r.right()) - 28, (height() - 18) / 2, Icons::pixmap(*trailing_, 18, fg));
        if (hasFocus())
            AppTheme::drawFocusRing(p, r, 10);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    IconName icon_;
    bool danger_;
    std::optional<IconName> trailing_;
};

// A navigation entry as screen readers see it: a tab of the window's pages, selected when its
// section is shown, pressed by the default action.
class NavTileAccessible final : public QAccessibleWidget
{
public:
    explicit NavTileAccessible(NavTile *tile) : QAccessibleWidget(tile, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tile()->isSelected();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            tile()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    NavTile *tile() const { return static_cast<NavTile *>(widget()); }
};

QAccessibleInterface *navTileAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("NavTile") && object && object->isWidgetType())
        return new NavTileAccessible(static_cast<NavTile *>(object));
    return nullptr;
}

} // namespace

NavTile::NavTile(const NavItem &item, QWidget *parent) : QAbstractButton(parent), item_(item)
{
    setObjectName(u"nav_"_s + QString(item.label).remove(u' '));
    setText(item.label);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    static const bool installed = [] {
        QAccessible::installFactory(navTileAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void NavTile::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void NavTile::setBadge(int count)
{
    badge_ = count;
    // The count is read with the entry's name: "Inventory, 3 out of stock".
    setAccessibleName(count > 0 ? u"%1, %2 out of stock"_s.arg(item_.label, formatCount(count)) : item_.label);
    update();
}

void NavTile::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    update();
}

void NavTile::leaveEvent(QEvent *)
{
    hovered_ = false;
    update();
}

void NavTile::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryContainer);
        p.drawRoundedRect(r, 10, 10);
    } else if (hovered_ || hasFocus()) {
        QColor bg = c.onSurface;
        bg.setAlphaF(0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, 10, 10);
    }
    // The selected entry is filled already: the ring tells where the keyboard is.
    if (hasFocus())
        AppTheme::drawFocusRing(p, r, 10);
    const QColor fg = selected_ ? c.primary : c.onSurfaceVariant;
    p.drawPixmap(int(r.left()) + 12, (height() - 20) / 2, Icons::pixmap(item_.icon, 20, fg));
    QFont f = font();
    f.setPointSizeF(10.5);
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(r.adjusted(44, 0, -36, 0), Qt::AlignVCenter | Qt::AlignLeft, item_.label);
    if (badge_ > 0) {
        QFont bf = font();
        bf.setPointSizeF(8);
        bf.setBold(true);
        const QString n = formatCount(badge_);
        const int w = qMax(20, QFontMetrics(bf).horizontalAdvance(n) + 10);
        const QRectF b(r.right() - 12 - w, (height() - 20) / 2.0, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(StatusColors::Red);
        p.drawRoundedRect(b, 10, 10);
        p.setPen(Qt::white);
        p.setFont(bf);
        p.drawText(b, Qt::AlignCenter, n);
    }
}

LeftNavPane::LeftNavPane(int selectedIndex, bool isAdmin, QWidget *parent)
    : QWidget(parent), selected_(selectedIndex), moreExpanded_(selectedIndex > Nav::Inventory), name_(new QLabel)
{
    setObjectName(u"leftNavPane"_s);
    setFixedWidth(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    auto *logo = new QLabel(header);
    logo->setPixmap(QPixmap(u":/assets/app_icon.png"_s)
                        .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(32, 32);
    name_->setText(u"Quorvel"_s);
    name_->setObjectName(u"navAppName"_s);
    headerRow->addWidget(logo);
    headerRow->addWidget(name_);
    headerRow->addStretch();
    layout->addWidget(header);
    layout->addWidget(divider(this));
    layout->addSpacing(8);

    auto addTile = [this](const NavItem &item, QWidget *owner, QVBoxLayout *into) {
        auto *tile = new NavTile(item, owner);
        tile->setSelected(item.index == selected_);
        connect(tile, &QAbstractButton::clicked, this, [this, index = item.index] { emit indexSelected(index); });
        tiles_.append(tile);
        into->addWidget(tile);
    };
    for (const NavItem &item : Nav::mainItems()) {
        if (item.index == Nav::Dashboard && !isAdmin)
            continue;
        addTile(item, this, layout);
    }
    layout->addSpacing(8);
    layout->addWidget(divider(this));
    layout->addSpacing(8);

    auto *more = new PlainTile(u"More"_s, "more_horiz"_icon, false, this);
    more->setObjectName(u"navMore"_s);
    moreHeader_ = more;
    layout->addWidget(more);
    moreGroup_ = new QWidget(this);
    auto *moreLayout = new QVBoxLayout(moreGroup_);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    moreLayout->setSpacing(0);
    for (const NavItem &item : Nav::moreItems())
        addTile(item, moreGroup_, moreLayout);
    layout->addWidget(moreGroup_);
    connect(more, &QAbstractButton::clicked, this, [this] { setMoreExpanded(!moreExpanded_); });
    setMoreExpanded(moreExpanded_);

    layout->addStretch();
    layout->addWidget(divider(this));
    layout->addSpacing(8);
    auto *signOutTile = new PlainTile(u"Sign Out"_s, "logout"_icon, true, this);
    signOutTile->setObjectName(u"navSignOut"_s);
    layout->addWidget(signOutTile);
    connect(signOutTile, &QAbstractButton::clicked, this, [this] { detach(this, signOut()); });

    InventoryProvider &inventory = Providers::inventory();
    connect(&inventory, &InventoryProvider::changed, this, &LeftNavPane::refreshBadge);
    refreshBadge();
    restyle();
}

NavTile *LeftNavPane::tile(int index) const
{
    for (NavTile *t : tiles_)
        if (t->item().index == index)
            return t;
    return nullptr;
}

void LeftNavPane::setSelectedIndex(int index)
{
    selected_ = index;
    for (NavTile *t : tiles_)
        t->setSelected(t->item().index == index);
    // Show the selected entry of the "More" group once the new frame is laid out.
    if (index > Nav::Inventory && !moreExpanded_) {
        QPointer<LeftNavPane> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->setMoreExpanded(true);
        });
    }
}

void LeftNavPane::setMoreExpanded(bool expanded)
{
    moreExpanded_ = expanded;
    moreGroup_->setVisible(expanded);
    static_cast<PlainTile *>(moreHeader_)->setTrailing(expanded ? "expand_more"_icon : "chevron_right"_icon);
    moreHeader_->setAccessibleDescription(expanded ? u"expanded"_s : u"collapsed"_s);
}

void LeftNavPane::refreshBadge()
{
    if (NavTile *t = tile(Nav::Inventory))
        t->setBadge(Providers::inventory().lowStockCount());
}

QCoro::Task<> LeftNavPane::signOut()
{
    QPointer<LeftNavPane> self(this);
    const bool confirmed = co_await showConfirmDialog(this, u"Sign Out"_s, u"Are you sure you want to sign out?"_s,
                                                      u"Sign Out"_s, StatusColors::Red);
    if (confirmed && self)
        Providers::auth().logout();
}

void LeftNavPane::restyle()
{
    const ThemeColors &c = AppTheme::current();
    setStyleSheet(u"QFrame#navDivider { background: %1; border: none; margin: 0 12px; }"
                  " QLabel#navAppName { color: %2; font-size: 15pt; font-weight: 700; }"_s
                      .arg(c.outlineVariant.name(), c.primary.name()));
    update();
}

void LeftNavPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange && !restyling_) {
        restyling_ = true;
        restyle();
        restyling_ = false;
    }
    QWidget::changeEvent(event);
}

void LeftNavPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColors &c = AppTheme::current();
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(width() - 1, 0, 1, height()), c.outlineVariant);
}

void LeftNavPane::mousePressEvent(QMouseEvent *event)
{
    mover_.press(this, event);
}

void LeftNavPane::mouseMoveEvent(QMouseEvent *event)
{
    mover_.move(event);
}

void LeftNavPane::mouseReleaseEvent(QMouseEvent *)
{
    mover_.release();
}
