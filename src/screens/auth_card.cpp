#include "screens/auth_card.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/window_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AuthCard::AuthCard(int width, QWidget *page) : QFrame(page), body_(new QVBoxLayout(this))
{
    setProperty("card", true);
    setFixedWidth(width);
    body_->setContentsMargins(32, 32, 32, 32);
    body_->setSpacing(12);

    auto *icon = new IconLabel(Icons::icon("store"_icon, 56, &ThemeColors::primary), 56, this);
    icon->setAlignment(Qt::AlignHCenter);
    auto *title = new QLabel(u"Quorvel"_s, this);
    title->setObjectName(u"title"_s);
    title->setAlignment(Qt::AlignHCenter);
    // The screen outlives a theme switch: the title takes the new primary at once.
    AppTheme::follow(title, [title] {
        title->setStyleSheet(
            u"font-size: 22pt; font-weight: 700; color: %1;"_s.arg(AppTheme::current().primary.name()));
    });
    body_->addWidget(icon);
    body_->addWidget(title);

    // Centre the card in the page.
    grid_ = new QGridLayout(page);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->addWidget(this, 1, 1);
    grid_->setRowStretch(0, 1);
    grid_->setRowStretch(2, 1);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(2, 1);
    page->setObjectName(u"page"_s);
    page->setAttribute(Qt::WA_StyledBackground, true);
}

WindowControls *AuthCard::addWindowButtons()
{
    // Made after the card's fields, so that Tab reaches the window buttons after the form.
    auto *dragArea = new WindowDragArea(parentWidget());
    dragArea->controls()->setTabReachable();
    grid_->addWidget(dragArea, 0, 0, 1, 3, Qt::AlignTop);
    return dragArea->controls();
}
