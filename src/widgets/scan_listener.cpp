#include "widgets/scan_listener.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

ScanListener::ScanListener(QWidget *host, Reach reach) : QObject(host), host_(host), reach_(reach)
{
    qApp->installEventFilter(this);
}

ScanListener::~ScanListener()
{
    qApp->removeEventFilter(this);
}

namespace {

// A field that takes typed text.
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
    // A key a widget passes on to another (a table to its editor) was counted as it came.
    if (event->type() != QEvent::KeyPress || !event->spontaneous() || !host_ || !host_->isVisible())
        return false;
    // Each key reaches the filter once per widget it passes: count it at the focus only. A
    // window over the host's (a question, a pop-up list) keeps its keys.
    auto *target = qobject_cast<QWidget *>(watched);
    const QWidget *modal = QApplication::activeModalWidget();
    if (!target || target != QApplication::focusWidget() || target->window() != host_->window() ||
        (modal && modal != host_->window()))
        return false;
    if ((reach_ == Reach::OutsideTextFields && typesText(target)) ||
        (excluded_ && (target == excluded_ || excluded_->isAncestorOf(target)))) {
        typed_.clear();
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool quick = sinceKey_.isValid() && sinceKey_.elapsed() <= KeyGapMs;
    sinceKey_.start();
    const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = typed_;
        typed_.clear();
        if (quick && !chord && code.size() >= MinimumLength) {
            emit scanned(code);
            return true;
        }
        return false;
    }
    const QString text = key->text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() && !chord;
    if (!printable) {
        typed_.clear();
        return false;
    }
    if (!quick || typed_.isEmpty()) {
        typed_.clear();
        if (reach_ == Reach::Everywhere)
            emit keysStarting();
    }
    typed_ += text;
    return false;
}
