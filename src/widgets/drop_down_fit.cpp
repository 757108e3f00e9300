#include "widgets/drop_down_fit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

#include <algorithm>

namespace {

class DropDownFit final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->inherits("QComboBoxPrivateContainer"))
            return false;
        auto *list = static_cast<QWidget *>(watched);
        auto *combo = qobject_cast<QComboBox *>(list->parentWidget());
        if (!combo)
            return false;
        // The list's entries are elided to its width by the list itself.
        const int widest = std::max(combo->width(), MaxDropDownListWidth);
        if (list->width() > widest) {
            // Kept under the field: a list that opened to its left is moved back.
            QRect place = list->geometry();
            place.setWidth(widest);
            const QPoint field = combo->mapToGlobal(QPoint(0, 0));
            if (place.left() < field.x())
                place.moveLeft(field.x());
            list->setGeometry(place);
        }
        return false;
    }
};

} // namespace

void installDropDownFit(QApplication &app)
{
    const QString name = QStringLiteral("dropDownFit");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new DropDownFit(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}
