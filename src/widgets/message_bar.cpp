#include "widgets/message_bar.h"

#include "theme/app_theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Floats over the bottom of the top-level window and follows its size.
class MessageBar final : public QWidget
{
public:
    explicit MessageBar(QWidget *window) : QWidget(window), label_(new QLabel(this)), timer_(new QTimer(this))
    {
        setObjectName(u"messageBar"_s);
        setAttribute(Qt::WA_StyledBackground, true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        label_->setWordWrap(true);
        layout->addWidget(label_);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &QWidget::hide);
        window->installEventFilter(this);
        hide();
    }

    void showText(const QString &text, int ms)
    {
        const ThemeColors &c = AppTheme::current();
        setStyleSheet(u"QWidget#messageBar { background: %1; border-radius: 4px; } QLabel { color: %2; }"_s
                          .arg(c.inverseSurface.name(), c.inverseOnSurface.name()));
        label_->setText(text);
        label_->setAccessibleName(text);
        setAccessibleName(text);
        place();
        show();
        raise();
        timer_->start(ms);
        // Screen readers speak an alert at once, wherever the focus is.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QAccessibleEvent renamed(label_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }

    QString text() const { return isVisible() ? label_->text() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        auto *window = parentWidget();
        const int w = qMin(window->width() - 48, 720);
        label_->setFixedWidth(w - 32);
        adjustSize();
        setGeometry((window->width() - w) / 2, window->height() - height() - 16, w, height());
    }

    QLabel *label_;
    QTimer *timer_;
};

MessageBar *barFor(QWidget *context, bool create)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    auto *bar = window->findChild<MessageBar *>(u"messageBar"_s, Qt::FindDirectChildrenOnly);
    if (!bar && create)
        bar = new MessageBar(window);
    return bar;
}

} // namespace

void showMessage(QWidget *context, const QString &text, int durationMs)
{
    if (MessageBar *bar = barFor(context, true))
        bar->showText(text, durationMs);
}

QString currentMessage(QWidget *context)
{
    MessageBar *bar = barFor(context, false);
    return bar ? bar->text() : QString();
}
