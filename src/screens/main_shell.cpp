#include "screens/main_shell.h"

#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/partner_provider.h"
#include "providers/providers.h"
#include "sections/catalog/catalog_section.h"
#include "sections/customers/customers_section.h"
#include "sections/dashboard/dashboard_section.h"
#include "sections/demand/demand_section.h"
#include "sections/forecast/forecast_section.h"
#include "sections/help/help_dialog.h"
#include "sections/inventory/inventory_section.h"
#include "sections/purchases/purchases_section.h"
#include "sections/sales/sales_section.h"
#include "sections/settings/profile_dialog.h"
#include "sections/settings/settings_dialog.h"
#include "widgets/left_nav_pane.h"
#include "widgets/store_call.h"
#include "widgets/top_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget *makeDashboard()
{
    return new DashboardSection;
}

QWidget *makeDemand()
{
    return new DemandSection;
}

QWidget *makePurchases()
{
    return new PurchasesSection;
}

QWidget *makeSales()
{
    return new SalesSection;
}

QWidget *makeInventory()
{
    return new InventorySection;
}

QWidget *makeForecast()
{
    return new ForecastSection;
}

QWidget *makeItemMaster()
{
    return new CatalogSection;
}

QWidget *makeBuyers()
{
    return new CustomersSection;
}

} // namespace

MainShell::MainShell(QWidget *parent)
    : QWidget(parent),
      selected_(Providers::auth().isAdmin() ? Nav::Dashboard : Nav::Demand),
      nav_(new LeftNavPane(selected_, Providers::auth().isAdmin(), this)),
      topBar_(new TopBar(Nav::label(selected_))),
      stack_(new QStackedWidget)
{
    setObjectName(u"mainShell"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(nav_);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar_);
    auto *page = new QWidget;
    page->setObjectName(u"page"_s);
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(stack_);
    column->addWidget(page, 1);
    row->addLayout(column, 1);

    using Factory = QWidget *(*)();
    static constexpr Factory factories[Nav::Count] = {makeDashboard, makeDemand, makePurchases, makeSales,
                                                      makeInventory, makeForecast, makeItemMaster, makeBuyers};
    for (int i = 0; i < Nav::Count; ++i) {
        QWidget *section = factories[i]();
        section->setObjectName(section->objectName().isEmpty() || section->objectName() == u"emptyState"_s
                                   ? u"section_"_s + QString(Nav::label(i)).remove(u' ')
                                   : section->objectName());
        sections_.append(section);
        stack_->addWidget(section);
    }
    stack_->setCurrentIndex(selected_);

    connect(nav_, &LeftNavPane::indexSelected, this, [this](int index) {
        selectSection(index);
        if (selected_ == index)
            focusInto(stack_->currentWidget());
    });
    connect(topBar_, &TopBar::settingsRequested, this, &MainShell::openSettings);
    connect(topBar_, &TopBar::profileRequested, this, &MainShell::openProfile);
    connect(topBar_, &TopBar::helpRequested, this, &MainShell::openHelp);

    QPointer<MainShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->start();
    });
}

void MainShell::start()
{
    if (!Providers::auth().isAdmin() && selected_ == Nav::Dashboard)
        selectSection(Nav::Demand);
    // Not waited for; a failure is shown in the message bar. The badge's figures come from the
    // inventory section's own first load.
    detach(this, Providers::partner().load());
}

void MainShell::selectSection(int index)
{
    if (index < 0 || index >= Nav::Count)
        return;
    if (index == Nav::Dashboard && !Providers::auth().isAdmin())
        return;
    selected_ = index;
    stack_->setCurrentIndex(index);
    topBar_->setTitle(Nav::label(index));
    nav_->setSelectedIndex(index);
    // The dashboard reloads the figures of its current range whenever it is selected.
    // A failure is shown once, above the figures, by the dashboard itself.
    if (index == Nav::Dashboard)
        detach(this, storeCall(this, Providers::dashboard().loadStats(), [](const QString &) {}));
}

void MainShell::focusInto(QWidget *section)
{
    // The section's first control in Tab order (its search field, its first button, its table),
    // so that a screen reader is in the section just chosen rather than nowhere.
    if (!section)
        return;
    if (section->focusProxy()) {
        section->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget *w = section->nextInFocusChain();
    for (int guard = 0; w && w != section && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (section->isAncestorOf(w) && w->isVisibleTo(section) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    section->setFocus(Qt::OtherFocusReason);
}

void MainShell::openSettings()
{
    if (!Providers::auth().isAdmin())
        return;
    auto *dialog = new SettingsDialog(this, true);
    dialog->open();
}

void MainShell::openProfile()
{
    if (!Providers::auth().currentUser())
        return;
    auto *dialog = new ProfileDialog(this);
    dialog->open();
}

void MainShell::openHelp()
{
    auto *dialog = new HelpDialog(this);
    dialog->open();
}
