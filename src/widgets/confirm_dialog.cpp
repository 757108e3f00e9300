/*
 * Builds a small question dialog and suspends the caller's coroutine until it is closed. The two
 * buttons end in QDialog::reject and QDialog::accept, and the awaited result code is reduced to a
 * bool. Anything but acceptance counts as a refusal.
 */
#include "widgets/confirm_dialog.h"

#include "widgets/card_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<bool> showConfirmDialog(QWidget *context, const QString &title, const QString &message,
                                    const QString &confirmText, const QColor &confirmColor)
{
    QPointer<CardDialog> dialog = new CardDialog(context, title);
    dialog->setObjectName(u"confirmDialog"_s);
    auto *body = new QLabel(message, dialog->card());
    body->setObjectName(u"confirmMessage"_s);
    body->setWordWrap(true);
    // With word wrap on, these two widths bound the card: a short message still gets 320 pixels,
    // and a long one grows in height once it reaches 420.
    body->setMinimumWidth(320);
    body->setMaximumWidth(420);
    dialog->body()->addWidget(body);
    QPushButton *cancel = dialog->addTextAction(u"Cancel"_s);
    auto *confirm = new QPushButton(confirmText);
    confirm->setObjectName(u"confirmButton"_s);
    // The text colour follows the HSL lightness of the button: pure red has 0.5 and gets white
    // text, while a pale colour above 0.6 gets near-black text.
    const QColor text = confirmColor.lightnessF() > 0.6 ? QColor(0x16, 0x1D, 0x1C) : QColor(Qt::white);
    confirm->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; font-weight: 600; }"
                           " QPushButton:hover { background: %3; }"_s
                               .arg(confirmColor.name(), text.name(), confirmColor.darker(110).name()));
    dialog->addAction(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // What deletes or signs out is never one stray Enter away: Cancel has the focus and Enter.
    cancel->setObjectName(u"confirmCancelButton"_s);
    cancel->setDefault(true);
    cancel->setFocus();
    const int result = co_await runDialog(dialog);
    co_return result == QDialog::Accepted;
}
