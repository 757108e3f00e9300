/*
 * Lays out the bar, keeps it in step with the signed-in user and the theme, and passes clicks and
 * drags on. A change in AuthProvider leads to refreshUser, which sets texts and visibility and
 * then calls restyle, because the badge's colours depend on the role. A style change reaches
 * restyle through changeEvent, with restyling_ stopping the loop that setting a style sheet would
 * start. The three icon buttons only emit signals, while presses on the bar itself go to the
 * WindowMover.
 */
#include "widgets/top_bar.h"

#include "theme/app_theme.h"
#include "models/app_user.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

QString roleBadgeText(const QString &role)
{
    return roleBadge(role);
}

// The labels and window controls are made without a parent; adding them to the row, which is
// installed on this widget, makes the bar their owner.
TopBar::TopBar(const QString &title, QWidget *parent)
    : QWidget(parent),
      title_(new QLabel(title)),
      badge_(new QLabel),
      name_(new QLabel),
      controls_(new WindowControls)
{
    setObjectName(u"topBar"_s);
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    // No margin at the right, so the window buttons reach the bar's edge.
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(4);
    title_->setObjectName(u"topBarTitle"_s);
    badge_->setObjectName(u"roleBadge"_s);
    name_->setObjectName(u"topBarUserName"_s);
    profile_ = iconButton(u"Profile"_s, u"profileButton"_s);
    help_ = iconButton(u"Help"_s, u"helpButton"_s);
    settings_ = iconButton(u"Settings"_s, u"settingsButton"_s);
    row->addWidget(title_);
    row->addStretch();
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(name_);
    row->addSpacing(8);
    row->addWidget(profile_);
    row->addWidget(help_);
    row->addWidget(settings_);
    row->addSpacing(8);
    row->addWidget(controls_);
    // After Settings, Tab reaches the window's own buttons, as on the sign-in screen.
    controls_->setTabReachable();
    connect(profile_, &QToolButton::clicked, this, &TopBar::profileRequested);
    connect(help_, &QToolButton::clicked, this, &TopBar::helpRequested);
    connect(settings_, &QToolButton::clicked, this, &TopBar::settingsRequested);
    connect(&Providers::auth(), &AuthProvider::changed, this, &TopBar::refreshUser);
    // Needed before refreshUser, which returns early when nobody is signed in and would leave the
    // bar without styles and icons. It also needs the three buttons to exist, as it sets their
    // icons.
    restyle();
    refreshUser();
}

// The button shows only an icon, so the tip doubles as its accessible name. Its 40 × 40 size goes
// with the 20-pixel corner radius in restyle, which makes the highlight a circle.
QToolButton *TopBar::iconButton(const QString &tip, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TopBar::setTitle(const QString &title)
{
    title_->setText(title);
}

QString TopBar::title() const
{
    return title_->text();
}

// Without a user the badge and name are hidden and keep their old text unseen. Visibility is
// therefore set before the early return.
void TopBar::refreshUser()
{
    const AuthProvider &auth = Providers::auth();
    const auto &user = auth.currentUser();
    badge_->setVisible(user.has_value());
    name_->setVisible(user.has_value());
    settings_->setVisible(auth.isAdmin());
    if (!user)
        return;
    badge_->setText(roleBadgeText(user->role));
    name_->setText(user->displayName);
    // The new user may have another role, and with it other badge colours.
    restyle();
}

// Rebuilds the style sheet and icons from the current theme and user. Setting a style sheet sends
// this widget a StyleChange, so the flag must be up before that call or changeEvent would come
// back here without end.
void TopBar::restyle()
{
    restyling_ = true;
    const ThemeColors &c = AppTheme::current();
    const auto &user = Providers::auth().currentUser();
    // Nobody signed in counts as not an admin.
    const bool admin = user && user->isAdmin();
    const QColor badgeBg = admin ? c.primaryContainer : c.secondaryContainer;
    const QColor badgeFg = admin ? c.onPrimaryContainer : c.onSecondaryContainer;
    // The hover colour is put together apart because name() gives no alpha: red 28, green 27, blue
    // 31 become rgba(28, 27, 31, 0.08). The outer arg call fills its places in a single pass; %1
    // serves both the title and the user's name.
    setStyleSheet(u"QLabel#topBarTitle { font-size: 16pt; font-weight: 600; color: %1; }"
                  " QLabel#roleBadge { font-size: 11pt; font-weight: 600; color: %2; background: %3;"
                  " border-radius: 10px; padding: 2px 10px; }"
                  " QLabel#topBarUserName { color: %1; font-size: 10.5pt; }"
                  " QToolButton { border: none; border-radius: 20px; background: transparent; }"
                  " QToolButton:hover { background: %4; }"
                  " QToolButton:focus { border: 2px solid %5; }"_s
                      .arg(c.onSurface.name(), badgeFg.name(), badgeBg.name(),
                           u"rgba(%1, %2, %3, 0.08)"_s.arg(c.onSurface.red()).arg(c.onSurface.green()).arg(
                               c.onSurface.blue()),
                           c.primary.name()));
    profile_->setIcon(Icons::icon("person"_icon, 22, &ThemeColors::onSurfaceVariant));
    help_->setIcon(Icons::icon("help_outline"_icon, 22, &ThemeColors::onSurfaceVariant));
    settings_->setIcon(Icons::icon("settings"_icon, 22, &ThemeColors::onSurfaceVariant));
    restyling_ = false;
    // The bar's background is painted by hand in paintEvent, outside the style sheet, so it needs
    // its own repaint.
    update();
}

void TopBar::changeEvent(QEvent *event)
{
    // Picks up style changes from outside; those caused by restyle itself are passed over.
    if (event->type() == QEvent::StyleChange && !restyling_)
        restyle();
    QWidget::changeEvent(event);
}

void TopBar::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = AppTheme::current();
    QPainter p(this);
    p.fillRect(rect(), c.surface);
    // A one-pixel line along the bottom, at y = 55 in the 56-pixel bar, drawn over the background.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.outlineVariant);
}

void TopBar::mousePressEvent(QMouseEvent *event)
{
    mover_.press(this, event);
}

void TopBar::mouseMoveEvent(QMouseEvent *event)
{
    mover_.move(event);
}

void TopBar::mouseReleaseEvent(QMouseEvent *)
{
    mover_.release();
}

// Not handing the event to QWidget matters: its default treats a double click as another press,
// which would start a drag as well.
void TopBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleMaximized(window());
}
