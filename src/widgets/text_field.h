#pragma once

#include "theme/icons.h"

#include <QLineEdit>
#include <QWidget>

class QLabel;

// The small caption that names a field above it; the buddy takes the focus for its shortcut.
QLabel *captionLabel(const QString &text, QWidget *parent, QWidget *buddy = nullptr);

// A labelled text field with an optional leading icon and a message line under it that
// shows the field's validation message ("Required" and the like).
class TextField final : public QWidget
{
    Q_OBJECT

public:
    explicit TextField(const QString &label, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString &text) { edit_->setText(text); }
    QString label() const { return label_; }

    void setLeadingIcon(IconName kind);
    void setPassword(bool hidden);
    // Empty clears the message.
    void setError(const QString &message);
    QString error() const;

signals:
    void submitted();

private:
    QString label_;
    QLineEdit *edit_;
    QLabel *errorLabel_;
};

// The eye button shared by the password fields of one form: flips all of them together.
class PasswordToggle final : public QObject
{
    Q_OBJECT

public:
    PasswordToggle(QList<TextField *> fields, TextField *host);
    bool hidden() const { return hidden_; }
    void toggle();

private:
    void refresh();

    QList<TextField *> fields_;
    QAction *action_;
    bool hidden_ = true;
};
