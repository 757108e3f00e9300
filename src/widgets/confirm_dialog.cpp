#include "widgets/confirm_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<bool> showConfirmDialog(QWidget *context, const QString &title, const QString &message,
                                    const QString &confirmText, const QColor &confirmColor)
{
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(u"confirmDialog"_s);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *heading = new QLabel(title, dialog);
    heading->setStyleSheet(u"font-size: 15pt; font-weight: 600;"_s);
    auto *body = new QLabel(message, dialog);
    body->setWordWrap(true);
    body->setMinimumWidth(320);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("flat", true);
    auto *confirm = new QPushButton(confirmText, dialog);
    confirm->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; font-weight: 600; }"_s
                               .arg(confirmColor.name()));
    confirm->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}
