#include "widgets/drop_down_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// The combo box's own list delegate draws entries as menu items, which cut a long text off
// without an ellipsis; this one elides it and offers the whole text as the tooltip.
class ElidingDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip) {
            const QString text = index.data(Qt::DisplayRole).toString();
            if (option.fontMetrics.horizontalAdvance(text) > option.rect.width() - 16) {
                QToolTip::showText(event->globalPos(), text, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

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
        // Drop-downs that draw their entries themselves keep their delegate.
        if (combo->itemDelegate()->inherits("QComboMenuDelegate"))
            combo->setItemDelegate(new ElidingDelegate(combo));
        combo->view()->setTextElideMode(Qt::ElideRight);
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
