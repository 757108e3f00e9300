#include "widgets/empty_state.h"

#include "app/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmptyState::EmptyState(IconKind icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"emptyState"_s);
    const QColor outline = AppTheme::current().outline;
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(Icons::pixmap(icon, outline, 64));
    iconLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(iconLabel);
    layout->addSpacing(16);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setStyleSheet(u"font-size: 14pt; font-weight: 500; color: %1;"_s.arg(outline.name()));
    layout->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        layout->addSpacing(4);
        auto *sub = new QLabel(subtitle, this);
        sub->setAlignment(Qt::AlignHCenter);
        sub->setWordWrap(true);
        sub->setStyleSheet(u"font-size: 9pt; color: %1;"_s.arg(outline.name()));
        layout->addWidget(sub);
    }
    layout->addStretch();
}
