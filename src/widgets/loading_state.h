#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class Spinner;

// Shown where a list will be while it is being read, so that a list not read yet never looks
// empty; after a failed read it says so instead of spinning on.
class LoadingState final : public QWidget
{
    Q_OBJECT

public:
    LoadingState(const QString &loadingText, const QString &failedText, QWidget *parent = nullptr);

    void setFailed(bool failed);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QString loadingText_;
    QString failedText_;
    Spinner *spinner_;
    QLabel *label_;
};
