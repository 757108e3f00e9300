#include "widgets/server_banner.h"

#include "providers/providers.h"
#include "providers/server_provider.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QLabel>

using namespace Qt::StringLiterals;

ServerBanner::ServerBanner(QWidget *window) : QObject(window), window_(window), label_(new QLabel(window))
{
    label_->setObjectName(u"serverBanner"_s);
    // An error line: screen readers speak it as it appears (keyboard_access). Set first, as an
    // accessible face once made is kept.
    label_->setProperty("role", u"error"_s);
    label_->setText(u"The shop's server cannot be reached; retrying"_s);
    label_->setAccessibleName(label_->text());
    label_->setAlignment(Qt::AlignCenter);
    label_->setContentsMargins(16, 8, 16, 8);
    label_->setAttribute(Qt::WA_StyledBackground, true);
    AppTheme::follow(label_, [label = label_] {
        const ThemeColors &c = AppTheme::current();
        label->setStyleSheet(
            u"QLabel#serverBanner { background: %1; color: %2; border-radius: 4px; font-weight: 600; }"_s.arg(
                c.errorContainer.name(), c.onErrorContainer.name()));
    });
    window->installEventFilter(this);
    connect(&Providers::server(), &ServerProvider::changed, this, &ServerBanner::refresh);
    label_->hide();
    refresh();
}

bool ServerBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void ServerBanner::refresh()
{
    const ServerProvider &server = Providers::server();
    label_->setToolTip(server.unreachableReason());
    label_->setAccessibleDescription(server.unreachableReason());
    if (server.isReachable()) {
        label_->hide();
        return;
    }
    place();
    label_->show();
    label_->raise();
}

void ServerBanner::place()
{
    const QSize hint = label_->sizeHint();
    const int w = qMin(window_->width() - 48, hint.width());
    label_->setGeometry((window_->width() - w) / 2, 8, w, hint.height());
}
