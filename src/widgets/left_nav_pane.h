#pragma once

#include "theme/icons.h"
#include "widgets/window_buttons.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;

// One navigation entry: the section's index in the shell, its label and icon.
struct NavItem
{
    int index;
    QString label;
    IconName icon;
};

namespace Nav {
inline constexpr int Dashboard = 0;
inline constexpr int Demand = 1;
inline constexpr int Purchases = 2;
inline constexpr int Sales = 3;
inline constexpr int Inventory = 4;
inline constexpr int Forecast = 5;
inline constexpr int ItemMaster = 6;
inline constexpr int Buyers = 7;
inline constexpr int Count = 8;
// Entries 0–4, then the "More" group 5–7.
const QList<NavItem> &mainItems();
const QList<NavItem> &moreItems();
// The label of a section: the top-bar title and the navigation entry.
QString label(int index);
IconName icon(int index);
} // namespace Nav

// One drawn entry of the pane, with an optional red count badge.
class NavTile final : public QAbstractButton
{
    Q_OBJECT

public:
    NavTile(const NavItem &item, QWidget *parent = nullptr);

    const NavItem &item() const { return item_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    int badge() const { return badge_; }
    void setBadge(int count);
    QSize sizeHint() const override { return {204, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NavItem item_;
    bool selected_ = false;
    bool hovered_ = false;
    int badge_ = 0;
};

// The navigation on the left of the main shell: the main entries (without Dashboard for
// shop operators), the collapsible "More" group and "Sign Out". Dragging it moves the window.
class LeftNavPane final : public QWidget
{
    Q_OBJECT

public:
    LeftNavPane(int selectedIndex, bool isAdmin, QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    bool isMoreExpanded() const { return moreExpanded_; }
    void setMoreExpanded(bool expanded);
    // The tile of a section index, or null when it is not shown.
    NavTile *tile(int index) const;

signals:
    void indexSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> signOut();
    void refreshBadge();
    void restyle();

    int selected_;
    bool moreExpanded_;
    QList<NavTile *> tiles_;
    QLabel *name_;
    QAbstractButton *moreHeader_;
    QWidget *moreGroup_;
    WindowMover mover_;
    bool restyling_ = false;
};
