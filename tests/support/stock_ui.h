#pragma once

// Helpers for driving the stock views in tests. Header-only: the support library is
// Widgets-free, and only view tests include this.
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "widgets/stock_widgets.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QWidget>

namespace StockUi {

// A visible top-level widget (dialogs are windows of their own) by type and object name.
template <typename T>
T *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && w->objectName() == objectName && w->isVisible())
            return t;
    return nullptr;
}

// Creates a user with the role and signs them in on AuthProvider; returns the id.
inline qint64 signIn(const QString &username, const QString &role)
{
    const AppUser user = TempStore::sync([=] { return TempStore::insertUser(username, username, role); });
    Providers::auth().refreshCurrentUser(user);
    return user.id;
}

// The action ids a cell offers.
inline QList<int> rowActions(QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data(RowActionsDelegate::ActionsRole).value<QList<int>>();
}

// Clicks the action button `actionId` of the delegate in (row, column); false when not drawn.
inline bool clickRowAction(QTableView *table, int row, int column, int actionId)
{
    auto *delegate = qobject_cast<RowActionsDelegate *>(table->itemDelegateForColumn(column));
    if (!delegate)
        return false;
    const QModelIndex index = table->model()->index(row, column);
    table->scrollTo(index);
    const QRect button = delegate->actionRect(table->visualRect(index), index, actionId);
    if (button.isEmpty())
        return false;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
    return true;
}

// Whether some fully inked pixel of the image has the colour: an icon drawn in it.
inline bool inked(const QImage &image, const QColor &color)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor px = img.pixelColor(x, y);
            if (px.alpha() > 250 && qAbs(px.red() - color.red()) <= 2 && qAbs(px.green() - color.green()) <= 2 &&
                qAbs(px.blue() - color.blue()) <= 2)
                return true;
        }
    return false;
}

} // namespace StockUi
