#include "widgets/alert_label.h"

#include <QAccessible>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class AlertLabelAccessible final : public QAccessibleWidget
{
public:
    explicit AlertLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *alertLabelAccessible(const QString &key, QObject *object)
{
    if (key == u"AlertLabel"_s && object && object->isWidgetType())
        return new AlertLabelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

AlertLabel::AlertLabel(QWidget *parent) : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(alertLabelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setProperty("role", u"fieldError"_s);
    setWordWrap(true);
    hide();
}

void AlertLabel::say(const QString &text)
{
    setText(text);
    setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
