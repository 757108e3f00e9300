#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A modal dialog drawn as a rounded card over a dimmed picture of the window it belongs to.
// The window has no native frame, so dialogs bring their own title; a click on the dimmed
// area outside the card dismisses the dialog like "Cancel" unless that is switched off.
class CardDialog : public QDialog
{
    Q_OBJECT

public:
    // An empty title leaves the title line out (for dialogs that draw their own header).
    CardDialog(QWidget *context, const QString &title, int contentWidth = -1);

    QFrame *card() const { return card_; }
    QVBoxLayout *body() const { return body_; }
    QHBoxLayout *actions() const { return actions_; }
    QLabel *titleLabel() const { return title_; }

    // A text button ("Cancel", "Close") at the end of the action row.
    QPushButton *addTextAction(const QString &text);
    // Adds an existing button to the action row.
    void addAction(QPushButton *button);

    void setDismissible(bool dismissible) { dismissible_ = dismissible; }
    bool isDismissible() const { return dismissible_; }
    // Fixes the card's size (both < 0 leaves it to the content).
    void setCardSize(int width, int height);

    // Cancel, Escape and a click outside: nothing happens while closingBlocked(); when
    // discardQuestion() has something to lose, the user is asked first and only "Discard"
    // closes the dialog.
    void reject() override;
    // The same as reject() for whoever closes the dialog from outside (the window closing):
    // true once the dialog is closed, false when it stays (saving, or the user kept it).
    QCoro::Task<bool> closeAsked();

protected:
    struct DiscardQuestion
    {
        QString title;
        QString message;
    };
    // What closing now would throw away; nothing when nothing would be lost.
    virtual std::optional<DiscardQuestion> discardQuestion() const { return std::nullopt; }
    // True while a save runs: closing then would hide how it ended, and not undo it.
    virtual bool closingBlocked() const { return false; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeOverContext();
    // Where the dialog goes: over the application's window, whichever dialog it was opened from.
    QRect placeFor(QWidget *context) const;
    void restyle();
    QCoro::Task<bool> confirmDiscard(DiscardQuestion question);

    QWidget *context_;
    QPixmap backdrop_;
    QFrame *card_;
    QLabel *title_ = nullptr;
    QVBoxLayout *body_;
    QHBoxLayout *actions_;
    bool dismissible_ = true;
    bool confirming_ = false;
};

// Opens a dialog and waits until it is closed; the result code of QDialog. The dialog is
// deleted afterwards (not on close: the wait is resumed by a queued call to the dialog).
QCoro::Task<int> runDialog(QDialog *dialog);
