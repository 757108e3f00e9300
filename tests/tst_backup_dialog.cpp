#include "support/section_fixture.h"
#include "support/let_run.h"
#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/providers.h"
#include "sections/settings/backup_dialog.h"
#include "services/backup_service.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
} // namespace

// The backups dialog as the super admin uses it: over the window, a restore in progress.
class TstBackupDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Backups go under the home folder: a temporary one here.
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(u".config"_s)));
    }
    void init()
    {
        AppTheme::apply(*qApp, false);
        fixture_.setUp();
        StockUi::signIn(u"owner"_s, u"super_admin"_s);
        window_ = std::make_unique<QWidget>();
        window_->setGeometry(180, 120, 1000, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup()
    {
        fixture_.tearDown(window_);
    }

    // A confirmation over the dialog lies exactly over the window, as the dialog does, also
    // when the dialog was placed elsewhere by the window system.
    void nestedDialogsCoverTheirWindow()
    {
        auto *backups = new BackupDialog(window_.get());
        backups->open();
        QTRY_VERIFY(backups->isVisible());
        QTRY_COMPARE(backups->geometry(), window_->geometry());
        backups->move(0, 0);
        auto *confirm = new CardDialog(backups, u"Restore Backup"_s);
        confirm->open();
        QTRY_VERIFY(confirm->isVisible());
        QTRY_COMPARE(confirm->geometry(), window_->geometry());
        QTRY_COMPARE(backups->geometry(), window_->geometry());
        const QRect card = confirm->card()->geometry().translated(confirm->geometry().topLeft());
        QVERIFY(qAbs(card.center().x() - window_->geometry().center().x()) <= 2);
        QVERIFY(qAbs(card.center().y() - window_->geometry().center().y()) <= 2);
        confirm->reject();
    }

    // The dialog says how much the copies take and keeps the size the shop sets for the daily
    // ones, from the keyboard.
    void usageAndSizeLimit()
    {
        await(Providers::backup().backUpNow());
        auto *backups = new BackupDialog(window_.get());
        backups->open();
        auto *usage = backups->findChild<QLabel *>(u"backupUsageLabel"_s);
        auto *limit = backups->findChild<QSpinBox *>(u"backupSizeLimitField"_s);
        QVERIFY(usage && limit);
        QTRY_VERIFY(usage->text().startsWith(u"No daily copy yet; daily copies are kept within 2.00 GB. 1 copy "
                                              "from Back Up Now or before a restore takes "_s));
        QCOMPARE(limit->value(), 2);
        QTRY_VERIFY(backups->isActiveWindow());
        limit->setFocus();
        limit->selectAll();
        QTest::keyClicks(limit, u"5"_s);
        QCOMPARE(limit->value(), 5);
        // Enter keeps the size and takes no backup.
        QTest::keyClick(limit, Qt::Key_Return);
        QTRY_COMPARE(Providers::backup().sizeLimit(), qint64(5'000'000'000));
        QCOMPARE(Providers::backup().usage().otherCopies, 1);
        QVERIFY(!backups->backUpButton()->isBusy());
        QTRY_VERIFY(usage->text().contains(u"daily copies are kept within 5.00 GB."_s));
        // The day's copy is counted with the daily ones.
        await(Providers::backup().backUpIfDue());
        QTRY_VERIFY2(usage->text().startsWith(u"1 daily copy uses "_s), qPrintable(usage->text()));
        QCOMPARE(TempStore::sync([] { return BackupService::instance().sizeLimit(); }), qint64(5'000'000'000));
        backups->reject();
    }

    // While the restore runs its progress shows, and neither Close, Escape, a click beside
    // the card nor closing the window ends it; afterwards the dialog goes.
    void restoreCannotBeClosedMidway()
    {
        const QString backup = await(Providers::backup().backUpNow());
        auto *backups = new BackupDialog(window_.get());
        QPointer<BackupDialog> guard(backups);
        backups->open();
        QTRY_VERIFY(backups->isVisible());
        auto *progress = backups->findChild<QWidget *>(u"restoreProgress"_s);
        QVERIFY(progress);
        QVERIFY(!progress->isVisible());

        letRun(backups->restoreFrom(backup));
        CardDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = StockUi::topLevel<CardDialog>(u"confirmDialog"_s)));
        // The store is held up so that the restore waits behind it.
        QSemaphore gate;
        DatabaseService::instance().run([&gate] { gate.acquire(); });
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
        QTRY_VERIFY(backups->isRestoring());
        QVERIFY(progress->isVisible());
        QVERIFY(!backups->closeButton()->isEnabled());
        QVERIFY(!backups->restoreButton()->isEnabled());

        backups->reject();
        QTest::keyClick(backups, Qt::Key_Escape);
        QTest::mouseClick(backups, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!backups->close());
        QVERIFY(!window_->close());
        QVERIFY(backups->isVisible());
        QVERIFY(window_->isVisible());

        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 20000);
        QVERIFY(!Providers::auth().currentUser());
        // The window closes again once the restore is over.
        QVERIFY(window_->close());
    }

private:
    QTemporaryDir home_;
    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(TstBackupDialog)
#include "tst_backup_dialog.moc"
