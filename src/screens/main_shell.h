#pragma once

#include <QWidget>

// The main window content after sign-in.
class MainShell final : public QWidget
{
    Q_OBJECT

public:
    explicit MainShell(QWidget *parent = nullptr);
};
