#include "widgets/scan_listener.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

ScanListener::ScanListener(QWidget *host) : QObject(host), host_(host)
{
    qApp->installEventFilter(this);
}

ScanListener::~ScanListener()
{
    qApp->removeEventFilter(this);
}

namespace {

// A field that takes typed text keeps its keys: a scan there is the field's.
bool typesText(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    const auto *box = qobject_cast<const QComboBox *>(w);
    return box && box->isEditable();
}

} // namespace

bool ScanListener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !host_ || !host_->isVisible())
        return false;
    // Each key reaches the filter once per widget it passes: count it at the window only.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target != QApplication::focusWidget() || target->window() != host_->window() ||
        QApplication::activeModalWidget() || typesText(target))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool quick = sinceKey_.isValid() && sinceKey_.elapsed() <= KeyGapMs;
    sinceKey_.start();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = typed_;
        typed_.clear();
        if (quick && code.size() >= MinimumLength) {
            emit scanned(code);
            return true;
        }
        return false;
    }
    const QString text = key->text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier);
    if (!printable) {
        typed_.clear();
        return false;
    }
    if (!quick)
        typed_.clear();
    typed_ += text;
    return false;
}
