#include "widgets/server_banner.h"

#include "providers/providers.h"
#include "providers/server_provider.h"
#include "theme/app_theme.h"
#include "widgets/keyboard_access.h"

#include <QEvent>

using namespace Qt::StringLiterals;

ServerBanner::ServerBanner(QWidget *window) : QLabel(window)
{
    setObjectName(u"serverBanner"_s);
    setText(u"The shop's server cannot be reached; retrying"_s);
    setAccessibleName(text());
    setAlignment(Qt::AlignCenter);
    setContentsMargins(16, 8, 16, 8);
    setAttribute(Qt::WA_StyledBackground, true);
    AppTheme::follow(this, [this] {
        const ThemeColors &c = AppTheme::current();
        setStyleSheet(u"QLabel#serverBanner { background: %1; color: %2; border-radius: 4px; font-weight: 600; }"_s.arg(
            c.errorContainer.name(), c.onErrorContainer.name()));
    });
    window->installEventFilter(this);
    connect(&Providers::server(), &ServerProvider::changed, this, &ServerBanner::refresh);
    hide();
    refresh();
}

bool ServerBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void ServerBanner::refresh()
{
    const ServerProvider &server = Providers::server();
    setToolTip(server.unreachableReason());
    setAccessibleDescription(server.unreachableReason());
    if (server.isReachable()) {
        hide();
        return;
    }
    const bool appearing = isHidden();
    place();
    show();
    raise();
    if (appearing)
        announceAlert(this);
}

void ServerBanner::place()
{
    adjustSize();
    const int w = qMin(parentWidget()->width() - 48, sizeHint().width());
    setGeometry((parentWidget()->width() - w) / 2, 8, w, sizeHint().height());
}
