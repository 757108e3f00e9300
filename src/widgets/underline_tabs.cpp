/*
 * Fills a tab bar and stacks it on a one-pixel divider, leaving the looks of both to style rules
 * that match their "role".
 */
#include "widgets/underline_tabs.h"

#include <QBoxLayout>
#include <QFrame>
#include <QTabBar>

using namespace Qt::StringLiterals;

void addUnderlineTabs(QBoxLayout *into, QTabBar *tabs, const QStringList &labels)
{
    for (const QString &label : labels)
        tabs->addTab(label);
    tabs->setExpanding(false);
    // The style's own base line is turned off, as the divider below takes its place.
    tabs->setDrawBase(false);
    tabs->setProperty("role", u"underline"_s);
    auto *column = new QVBoxLayout;
    // No gap, so the tabs rest directly on the divider.
    column->setSpacing(0);
    column->addWidget(tabs);
    auto *divider = new QFrame;
    divider->setProperty("role", u"divider"_s);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    into->addLayout(column);
}
