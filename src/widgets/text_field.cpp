#include "widgets/text_field.h"

#include "theme/app_theme.h"
#include "widgets/keyboard_access.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QLabel *captionLabel(const QString &text, QWidget *parent, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", u"caption"_s);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

TextField::TextField(const QString &label, QWidget *parent)
    : QWidget(parent), label_(label), edit_(new QLineEdit(this)), errorLabel_(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    QLabel *caption = captionLabel(label, this, edit_);
    edit_->setAccessibleName(label);
    edit_->setPlaceholderText(label);
    edit_->setMinimumHeight(38);
    errorLabel_->setProperty("role", u"fieldError"_s);
    errorLabel_->setVisible(false);
    layout->addWidget(caption);
    layout->addWidget(edit_);
    layout->addWidget(errorLabel_);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::submitted);
}

void TextField::setLeadingIcon(IconName kind)
{
    edit_->addAction(Icons::icon(kind, 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
}

void TextField::setPassword(bool hidden)
{
    edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setError(const QString &message)
{
    const bool changed = errorLabel_->isVisible() && message != errorLabel_->text();
    errorLabel_->setText(message);
    errorLabel_->setVisible(!message.isEmpty());
    // Shown now, the application's filter announces it; a new refusal in place is said here.
    if (changed && !message.isEmpty())
        announceAlert(errorLabel_);
    edit_->setProperty("error", !message.isEmpty());
    edit_->style()->unpolish(edit_);
    edit_->style()->polish(edit_);
}

QString TextField::error() const
{
    return errorLabel_->isVisible() ? errorLabel_->text() : QString();
}

PasswordToggle::PasswordToggle(QList<TextField *> fields, TextField *host)
    : QObject(host), fields_(std::move(fields)), action_(new QAction(this))
{
    host->lineEdit()->addAction(action_, QLineEdit::TrailingPosition);
    connect(action_, &QAction::triggered, this, &PasswordToggle::toggle);
    refresh();
}

void PasswordToggle::toggle()
{
    hidden_ = !hidden_;
    refresh();
}

void PasswordToggle::refresh()
{
    for (TextField *field : fields_)
        field->setPassword(hidden_);
    const QString tip = hidden_ ? u"Show password"_s : u"Hide password"_s;
    action_->setIcon(
        Icons::icon(hidden_ ? "visibility"_icon : "visibility_off"_icon, 18, &ThemeColors::onSurfaceVariant));
    action_->setToolTip(tip);
    action_->setText(tip);
}
