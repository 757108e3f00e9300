#include "widgets/card_dialog.h"

#include "theme/app_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/store_call.h"

#include <QCoroSignal>
#include <QFrame>
#include <QPointer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CardDialog::CardDialog(QWidget *context, const QString &title, int contentWidth)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      context_(context ? context->window() : nullptr),
      card_(new QFrame(this)),
      body_(new QVBoxLayout),
      actions_(new QHBoxLayout)
{
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    card_->setObjectName(u"dialogCard"_s);
    card_->setAttribute(Qt::WA_StyledBackground, true);

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addWidget(card_, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);

    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    if (!title.isEmpty()) {
        title_ = new QLabel(title, card_);
        title_->setObjectName(u"dialogTitle"_s);
        title_->setWordWrap(true);
        column->addWidget(title_);
    }
    body_->setSpacing(12);
    if (contentWidth > 0) {
        auto *holder = new QWidget(card_);
        holder->setFixedWidth(contentWidth);
        holder->setLayout(body_);
        body_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder, 1);
    } else {
        column->addLayout(body_, 1);
    }
    actions_->setSpacing(8);
    actions_->addStretch();
    column->addLayout(actions_);
    restyle();
}

QPushButton *CardDialog::addTextAction(const QString &text)
{
    auto *button = new QPushButton(text, card_);
    button->setProperty("flat", true);
    button->setAutoDefault(false);
    actions_->addWidget(button);
    return button;
}

void CardDialog::addAction(QPushButton *button)
{
    button->setParent(card_);
    actions_->addWidget(button);
}

void CardDialog::setCardSize(int width, int height)
{
    if (width > 0)
        card_->setFixedWidth(width);
    if (height > 0)
        card_->setFixedHeight(height);
}

void CardDialog::restyle()
{
    const ThemeColors &c = AppTheme::current();
    card_->setStyleSheet(u"QFrame#dialogCard { background: %1; border: 1px solid %2; border-radius: 16px; }"
                         " QLabel#dialogTitle { font-size: 16pt; font-weight: 600; color: %3; }"
                         " QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s
                             .arg(c.card.name(), c.outlineVariant.name(), c.onSurface.name()));
}

namespace {

// The application's window under a stack of card dialogs. Each card dialog covers the window it
// was opened over (its parent), so a dialog over a dialog takes the place of the window below
// both: the place of a dialog just shown may not be known yet.
QWidget *coveredWindow(QWidget *window)
{
    while (qobject_cast<CardDialog *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

} // namespace

QRect CardDialog::placeFor(QWidget *context) const
{
    QWidget *window = coveredWindow(context);
    if (window && window->isVisible())
        return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // No window to cover: the card with a margin, centred on the screen.
    QRect frame(QPoint(), sizeHint());
    if (QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    return frame;
}

void CardDialog::placeOverContext()
{
    // The picture under the dim is the window the dialog was opened over, as it looks now.
    QWidget *under = context_ && context_->isVisible() ? context_ : coveredWindow(context_);
    backdrop_ = under && under->isVisible() ? under->grab() : QPixmap();
    setGeometry(placeFor(context_));
}

void CardDialog::showEvent(QShowEvent *event)
{
    placeOverContext();
    QDialog::showEvent(event);
    // A window manager may place a new window where it likes when it maps it: the dialog goes
    // back over its window once shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && geometry() != placeFor(context_))
            setGeometry(placeFor(context_));
    });
}

void CardDialog::reject()
{
    detach(this, closeAsked());
}

QCoro::Task<bool> CardDialog::closeAsked()
{
    if (closingBlocked())
        co_return false;
    if (std::optional<DiscardQuestion> question = discardQuestion()) {
        auto asked = confirmDiscard(std::move(*question));
        co_return co_await asked;
    }
    QDialog::reject();
    co_return true;
}

QCoro::Task<bool> CardDialog::confirmDiscard(DiscardQuestion question)
{
    if (confirming_)
        co_return false;
    confirming_ = true;
    QPointer<CardDialog> self(this);
    auto ask = showConfirmDialog(this, question.title, question.message, u"Discard"_s);
    const bool discard = co_await ask;
    if (!self)
        co_return false;
    confirming_ = false;
    if (discard)
        QDialog::reject();
    co_return discard;
}

void CardDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // The keyboard goes back to the window the dialog was opened over, also when that is a
    // dialog itself (a confirmation over a form). A window manager would do so for a
    // transient window; without one nothing would have the keyboard.
    if (!event->spontaneous() && context_ && context_->isVisible())
        context_->activateWindow();
}

void CardDialog::changeEvent(QEvent *event)
{
    // The theme can change while a dialog is open (the settings dialog switches it).
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        restyle();
        // Take the new picture once the window's cross-fade has finished.
        if (isVisible() && context_)
            QTimer::singleShot(260, this, [this] {
                if (context_)
                    backdrop_ = context_->grab();
                update();
            });
    }
    QDialog::changeEvent(event);
}

void CardDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!backdrop_.isNull())
        p.drawPixmap(rect(), backdrop_);
    else
        p.fillRect(rect(), AppTheme::current().pageBackground);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void CardDialog::mousePressEvent(QMouseEvent *event)
{
    if (dismissible_ && !card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

namespace {

// Tells a waiting runDialog how its dialog ended: at once when it finishes (the waiter goes on
// before anything else runs, as callers expect), or as rejected, a moment later, when the
// dialog is deleted without finishing (its parent closed, its section gone).
class DialogEnd final : public QObject
{
    Q_OBJECT

public:
    explicit DialogEnd(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogEnd::ended);
        connect(dialog, &QObject::destroyed, this,
                [this] { QMetaObject::invokeMethod(this, [this] { emit ended(QDialog::Rejected); }, Qt::QueuedConnection); });
    }

signals:
    void ended(int result);
};

} // namespace

QCoro::Task<int> runDialog(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    DialogEnd end(dialog);
    dialog->open();
    const int result = co_await qCoro(&end, &DialogEnd::ended);
    if (guard)
        guard->deleteLater();
    co_return result;
}

#include "card_dialog.moc"
