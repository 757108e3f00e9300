/*
 * Builds the help dialog and reads its child widgets by object name to check the tabs, the card
 * size, the help entries and the role cards. Two helpers gather label texts: one searches
 * everything below a widget, the other calls it for each page of the stack so that the texts come
 * out in tab order. The entry test takes its expectations from a data table, and the role test
 * keeps its own list of cards.
 */
#include "sections/help/help_dialog.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Declared ahead because pageTexts() calls it before its definition.
QStringList texts(QWidget *root, const QString &name);

// In tab order: the pages of the three tabs one after the other.
QStringList pageTexts(QWidget *dialog, const QString &name)
{
    QStringList list;
    // A single search over the whole dialog would follow child order, which need not be page
    // order, so each page of the stack is searched on its own.
    auto *pages = dialog->findChild<QStackedWidget *>();
    for (int i = 0; i < pages->count(); ++i)
        list << texts(pages->widget(i), name);
    return list;
}

QStringList texts(QWidget *root, const QString &name)
{
    QStringList list;
    // The search is recursive and matches the exact object name; a name that no label has gives an
    // empty list, not a failure.
    const auto labels = root->findChildren<QLabel *>(name);
    for (QLabel *l : labels)
        list << l->text();
    return list;
}

} // namespace

class TestHelpDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp, false); }
    void layout();
    void entries_data();
    void entries();
    void roleCards();
};

void TestHelpDialog::layout()
{
    QWidget window;
    window.resize(1300, 820);
    window.show();
    auto *dialog = new HelpDialog(&window);
    dialog->open();
    QCOMPARE(dialog->windowTitle(), u"Help & Reference"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"helpTitle"_s)->text(), u"Help & Reference"_s);
    QTabBar *tabs = dialog->tabBar();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), u"Glossary"_s);
    QCOMPARE(tabs->tabText(1), u"How to Use"_s);
    QCOMPARE(tabs->tabText(2), u"User Roles"_s);
    QCOMPARE(tabs->currentIndex(), 0);
    // In a 1300 × 820 window the margins would leave 1220 × 756, so this is the card's largest
    // size and not one set by the window.
    QCOMPARE(dialog->card()->size(), QSize(860, 680));
    auto *close = dialog->findChild<QToolButton *>(u"helpCloseButton"_s);
    QCOMPARE(close->toolTip(), u"Close"_s);
    // Closing may delete the dialog or just hide it, and perhaps not at once. The guarded pointer
    // turns null on deletion, so the retried check below never touches a dead object.
    QPointer<HelpDialog> guard(dialog);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!guard || !guard->isVisible());

    // A small window keeps the dialog 40 from its sides and 32 from top and bottom.
    window.resize(900, 600);
    auto *small = new HelpDialog(&window);
    // 900 − 2 × 40 = 820 and 600 − 2 × 32 = 536. This dialog is never opened, so the card must
    // have its size without open().
    QCOMPARE(small->card()->size(), QSize(820, 536));
    delete small;
}

void TestHelpDialog::entries_data()
{
    // The kind is the object name of the labels to collect; count, first and last refer to all
    // pages taken together.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("headings") << u"helpHeading"_s << 7 << u"Stock & Transactions"_s << u"Role Overview"_s;
    QTest::newRow("terms") << u"helpTerm"_s << 18 << u"Buyer"_s << u"Receipt"_s;
    QTest::newRow("steps") << u"helpStep"_s << 18 << u"1 — Log buyer demands"_s
                           << u"Return vs Damage — know the difference"_s;
}

// The pages keep their entries in order, none empty or doubled; the help text itself is
// the dialog's, not copied here.
void TestHelpDialog::entries()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    HelpDialog dialog(nullptr);
    const QStringList entries = pageTexts(&dialog, kind);
    // Checked before first() and last(), which need a list that is not empty; a failed comparison
    // leaves the test here.
    QCOMPARE(entries.size(), count);
    QCOMPARE(entries.first(), first);
    QCOMPARE(entries.last(), last);
    for (const QString &entry : entries)
        QVERIFY(!entry.trimmed().isEmpty());
    // A set drops duplicates, so it keeps the full count only if no two entries are the same.
    QCOMPARE(QSet<QString>(entries.cbegin(), entries.cend()).size(), count);
    // Signs that are easy to lose: dashes, arrows, multiplication and minus.
    QStringList all = texts(&dialog, u"helpText"_s);
    const auto labels = dialog.findChildren<QLabel *>(u"helpText"_s);
    // A piece may be found in a label's text or in its plainText property. A label without the
    // property only adds an empty string.
    for (QLabel *l : labels)
        all << l->property("plainText").toString();
    // The line break keeps a piece from matching across the end of one label and the start of the
    // next.
    const QString joined = all.join(u'\n');
    for (const QString &piece :
         {u"Purchased Qty − Sold Qty − Damaged Qty − Returned Qty"_s, u"orange (15–50%)"_s,
          u"Damage Qty × Purchase Price of that lot"_s, u"open Sales → Demand Status"_s,
          u"a buyer × item comparison"_s, u"(↘ icon)"_s, u"(↩ icon)"_s,
          u"The word \"Loss\" is always used in a monetary/financial context in this application."_s,
          u"To add or modify user accounts, go to Settings → Manage Users (Admin or Super Admin required)."_s})
        QVERIFY2(joined.contains(piece), qPrintable(piece));
}

void TestHelpDialog::roleCards()
{
    HelpDialog dialog(nullptr);
    // Each card's name suffix with its number of restrictions; 0 means that the card has no
    // restricted column at all, not an empty one.
    const QList<std::pair<QString, int>> cards{{u"SuperAdmin"_s, 0}, {u"Admin"_s, 1}, {u"ShopOperator"_s, 2}};
    for (const auto &[name, restrictions] : cards) {
        auto *card = dialog.findChild<QFrame *>(u"roleCard_"_s + name);
        QVERIFY2(card, qPrintable(name));
        QVERIFY(card->findChild<QWidget *>(u"canAccessColumn"_s));
        auto *restricted = card->findChild<QWidget *>(u"restrictedColumn"_s);
        QCOMPARE(restricted != nullptr, restrictions > 0);
        if (restricted)
            QCOMPARE(texts(restricted, u"helpBullet"_s).size(), restrictions);
    }
    auto *superAdmin = dialog.findChild<QFrame *>(u"roleCard_SuperAdmin"_s);
    QCOMPARE(texts(superAdmin, u"helpBullet"_s).size(), 6);
    // A single pill shows that the heading of the restricted side is missing too, not just its
    // bullets.
    QCOMPARE(texts(superAdmin, u"helpPill"_s), QStringList{u"Can Access"_s});
    QCOMPARE(texts(dialog.findChild<QFrame *>(u"roleCard_ShopOperator"_s), u"helpBullet"_s).first(),
             u"Log and manage demand (add, approve, reject)"_s);
    // Admin has one restriction, so it must be the card's last bullet, after those for what the
    // role can do.
    QCOMPARE(texts(dialog.findChild<QFrame *>(u"roleCard_Admin"_s), u"helpBullet"_s).last(),
             u"Cannot change a Super Admin's role or details"_s);
}

QTEST_MAIN(TestHelpDialog)
#include "tst_help_dialog.moc"
