/*
 * Shows a centred icon, title and optional subtitle where a view has nothing to list. The
 * constructor builds the labels and leaves their colours to restyle(), which runs again on each
 * style change so that they follow the theme.
 */
#include "widgets/empty_state.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmptyState::EmptyState(IconName icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), icon_(icon), iconLabel_(new QLabel(this)), titleLabel_(new QLabel(title, this))
{
    setObjectName(u"emptyState"_s);
    auto *layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the vertical middle.
    layout->addStretch();
    iconLabel_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(iconLabel_);
    layout->addSpacing(16);
    titleLabel_->setObjectName(u"emptyStateTitle"_s);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setWordWrap(true);
    layout->addWidget(titleLabel_);
    // Without a subtitle neither the label nor its gap is made, so the title is centred with no
    // empty line below it.
    if (!subtitle.isEmpty()) {
        layout->addSpacing(4);
        subtitleLabel_ = new QLabel(subtitle, this);
        subtitleLabel_->setObjectName(u"emptyStateSubtitle"_s);
        subtitleLabel_->setAlignment(Qt::AlignHCenter);
        subtitleLabel_->setWordWrap(true);
        layout->addWidget(subtitleLabel_);
    }
    layout->addStretch();
    restyle();
}

void EmptyState::changeEvent(QEvent *event)
{
    // restyle() sets style sheets on the child labels only, so the style changes it causes go to
    // them and do not lead back here.
    if (event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void EmptyState::restyle()
{
    const QColor outline = AppTheme::current().outline;
    // The colour is drawn into the pixmap, so a new theme needs a new one; the icon's name is kept
    // for this.
    iconLabel_->setPixmap(Icons::pixmap(icon_, 64, outline));
    titleLabel_->setStyleSheet(u"font-size: 14pt; font-weight: 500; color: %1;"_s.arg(outline.name()));
    if (subtitleLabel_)
        subtitleLabel_->setStyleSheet(u"font-size: 9pt; color: %1;"_s.arg(outline.name()));
}
