#include "widgets/submit_shortcut.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

using namespace Qt::StringLiterals;

void addSubmitShortcut(QWidget *form, QAbstractButton *button)
{
    const QString text = button->text().remove(u'&');
    button->setToolTip(u"%1 (Ctrl+Enter)"_s.arg(text));
    button->setAccessibleDescription(u"Ctrl+Enter"_s);
    const QPointer<QAbstractButton> target(button);
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, form);
        // Within the form only: a form embedded in a screen leaves the rest of the window alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, form, [target] {
            if (target && target->isEnabled() && target->isVisible())
                target->click();
        });
    }
}
