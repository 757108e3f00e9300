#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Hears a keyboard-wedge scanner typing a code and Enter into a window: keys coming faster
// than a person types, ended by Enter. The Enter that ends a scan is taken; what a person types
// reaches its widget as before. Listens only while `host` is shown.
//
// Outside text fields only (a field that takes typed text keeps its keys), or everywhere in the
// host's window: the keys of a scan then reach a field before the Enter tells them for a scan,
// so keysStarting() comes before the first of them, for the host to keep what they may change
// and put it back when scanned() comes.
class ScanListener final : public QObject
{
    Q_OBJECT

public:
    enum class Reach { OutsideTextFields, Everywhere };

    explicit ScanListener(QWidget *host, Reach reach = Reach::OutsideTextFields);
    ~ScanListener() override;

    // Keys to this widget or inside it are its own: it reads codes itself.
    void exclude(QWidget *widget) { excluded_ = widget; }

    // The longest pause between two keys of one scan, and the shortest code.
    static constexpr qint64 KeyGapMs = 50;
    static constexpr int MinimumLength = 3;

signals:
    // A key after a pause, about to reach its widget: it may be the first of a scan.
    void keysStarting();
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> host_;
    Reach reach_;
    QPointer<QWidget> excluded_;
    QString typed_;
    QElapsedTimer sinceKey_;
};
