#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

class LeftNavPane;
class QStackedWidget;
class TopBar;

// The window content after sign-in: the navigation pane, the top bar and the eight sections,
// all created at once and kept alive so that each keeps its filters, tabs and scroll position.
class MainShell final : public QWidget
{
    Q_OBJECT

public:
    explicit MainShell(QWidget *parent = nullptr);

    int selectedIndex() const { return selected_; }
    // Shows a section; Dashboard is ignored for users who are not admins.
    void selectSection(int index);
    QWidget *section(int index) const { return sections_.value(index); }
    LeftNavPane *navPane() const { return nav_; }
    TopBar *topBar() const { return topBar_; }

    // The dialogs of the top bar; settings is refused for users who are not admins.
    void openSettings();
    void openProfile();
    void openHelp();

private:
    void start();
    // Gives the keyboard focus to the section's first control.
    void focusInto(QWidget *section);

    int selected_;
    LeftNavPane *nav_;
    TopBar *topBar_;
    QStackedWidget *stack_;
    QList<QWidget *> sections_;
};
