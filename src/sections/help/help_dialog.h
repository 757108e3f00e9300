#pragma once

#include "widgets/card_dialog.h"

class QTabBar;
class QStackedWidget;

// A read-only reference: the glossary, a guide to the daily work and the sections, and the
// three user roles.
class HelpDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget *context);

    QTabBar *tabBar() const { return tabs_; }

private:
    QTabBar *tabs_;
    QStackedWidget *pages_;
};
