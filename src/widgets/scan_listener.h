#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Hears a keyboard-wedge scanner typing a code and Enter into a window whose focus is not on a
// text field: keys coming faster than a person types, ended by Enter. The Enter that ends a
// scan is taken; what a person types reaches its widget as before. Listens only while `host`
// is shown.
class ScanListener final : public QObject
{
    Q_OBJECT

public:
    explicit ScanListener(QWidget *host);
    ~ScanListener() override;

    // The longest pause between two keys of one scan, and the shortest code.
    static constexpr qint64 KeyGapMs = 50;
    static constexpr int MinimumLength = 3;

signals:
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> host_;
    QString typed_;
    QElapsedTimer sinceKey_;
};
