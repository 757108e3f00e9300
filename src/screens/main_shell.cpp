#include "screens/main_shell.h"

#include "models/app_user.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MainShell::MainShell(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"mainShell"_s);
    auto *layout = new QVBoxLayout(this);
    const auto &user = Providers::auth().currentUser();
    auto *title = new QLabel(user ? user->displayName : QString(), this);
    title->setObjectName(u"shellUser"_s);
    auto *signOut = new QPushButton(u"Sign Out"_s, this);
    connect(signOut, &QPushButton::clicked, this, [] { Providers::auth().logout(); });
    layout->addWidget(title);
    layout->addWidget(signOut);
    layout->addStretch();
}
