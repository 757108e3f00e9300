#include "widgets/keyboard_access.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

namespace {

class EnterActivates final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && !combo->isEditable())
            return typeAhead(combo, key);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    // The drop-down's own search takes letters but opens the list on a blank, so a name of
    // two words could not be typed. A blank within the keyboard's input interval of the last
    // letter is passed to the same search.
    bool typeAhead(QComboBox *combo, const QKeyEvent *key)
    {
        const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        const QString text = key->text();
        if (isSearchControl(key)) {
            // Ctrl+A and the like carry a control character as their text, which the drop-down
            // would take as the start of its search: "toor" typed after it found nothing.
            searching_ = nullptr;
            return true;
        }
        if (!plain || text.isEmpty() || !text.at(0).isPrint()) {
            searching_ = nullptr;
            return false;
        }
        const bool typing = searching_ == combo && typed_.isValid()
                            && typed_.elapsed() < QApplication::keyboardInputInterval();
        if (text != QStringLiteral(" ")) {
            searching_ = combo;
            typed_.restart();
            return false;
        }
        if (!typing)
            return false;
        typed_.restart();
        QAbstractItemView *view = combo->view();
        view->setCurrentIndex(combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex()));
        const int before = view->currentIndex().row();
        view->keyboardSearch(text);
        const int after = view->currentIndex().row();
        if (after >= 0 && after != before) {
            combo->setCurrentIndex(after);
            emit combo->activated(after);
        }
        return true;
    }

    // A key that the drop-down would pass to its search although it types no letter: a control
    // character, or a letter held with Ctrl, Alt or Meta. Not one that it handles itself (Enter,
    // Escape) or that moves the focus (Tab).
    static bool isSearchControl(const QKeyEvent *key)
    {
        const QString text = key->text();
        const bool held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (text.isEmpty() || (!held && text.at(0).category() != QChar::Other_Control))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            return true;
        }
    }

    QPointer<QComboBox> searching_;
    QElapsedTimer typed_;
};

// A drop-down as a screen reader meets it: named by its label (its accessible name, or the
// label it is the buddy of), its choice as the value. Qt's own interface gives the choice as the
// name on Linux, so that "Sort by" was read as "Name".
class ComboAccessible final : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        const QString choice = combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text()
                                                                             : combo()->currentText();
        if (t == QAccessible::Value)
            return choice;
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? choice : name;
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1 + (combo()->isEditable() && combo()->lineEdit() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child && child->object() == combo()->view())
            return 0;
        if (child && combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            combo()->showPopup();
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

// A form's error line: an alert, which screen readers speak as it appears.
class AlertLabelAccessible final : public QAccessibleWidget
{
public:
    explicit AlertLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return text;
    }
};

bool isErrorLine(QObject *object)
{
    const QString role = object->property("role").toString();
    return role == QLatin1String("error") || role == QLatin1String("fieldError");
}

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QComboBox"))
        return new ComboAccessible(static_cast<QComboBox *>(object));
    if (className == QLatin1String("QLabel") && isErrorLine(object))
        return new AlertLabelAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

// Error lines are announced when they are shown.
class AlertAnnouncer final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QLabel *>(watched) && isErrorLine(watched))
            announceAlert(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void installKeyboardAccess(QApplication &app)
{
    static const bool named = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(named);
    const QString name = QStringLiteral("enterActivatesButtons");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new EnterActivates(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
    app.installEventFilter(new AlertAnnouncer(filter));
}

void announceAlert(QWidget *source)
{
    if (!source || !source->isVisible())
        return;
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent renamed(source, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}
