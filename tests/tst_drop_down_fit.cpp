/*
 * Opens a combo box holding a 306-character entry and measures its popup: no wider than
 * MaxDropDownListWidth, no narrower than the field, and not starting left of it. The fit is
 * installed on the application before the combo box exists.
 */
#include "widgets/drop_down_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;

// A name far longer than its field does not stretch the drop-down's list across the screen.
class TstDropDownFit : public QObject
{
    Q_OBJECT

private slots:
    void longEntriesStayNearTheField()
    {
        installDropDownFit(*qApp);
        QWidget window;
        window.resize(800, 600);
        auto *combo = new QComboBox(&window);
        combo->setGeometry(40, 40, 220, 32);
        combo->addItems({u"— None —"_s, u"FATIMA BOSE"_s, u"VERY LONG BUYER "_s + QString(290, u'A')});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        // The view sits inside a popup window of its own; that outer window is what the user sees,
        // so its size is measured.
        QWidget *list = combo->view()->window();
        QTRY_VERIFY(list->isVisible());
        QVERIFY2(list->width() <= MaxDropDownListWidth, qPrintable(QString::number(list->width())));
        QVERIFY(list->width() >= combo->width());
        // One pixel of slack for the popup's frame.
        QVERIFY(list->geometry().left() >= combo->mapToGlobal(QPoint(0, 0)).x() - 1);
        combo->hidePopup();
    }
};

QTEST_MAIN(TstDropDownFit)
#include "tst_drop_down_fit.moc"
