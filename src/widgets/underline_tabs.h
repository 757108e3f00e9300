#pragma once

#include <QStringList>

class QBoxLayout;
class QTabBar;

// Tabs drawn as underlined labels over a thin divider (the sections' and Help's tabs): names
// the tabs, styles the bar and adds the bar with its divider to `into`.
void addUnderlineTabs(QBoxLayout *into, QTabBar *tabs, const QStringList &labels);
