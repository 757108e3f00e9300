#pragma once

#include <QPixmap>
#include <QString>

// A round badge with the first letter of a person's name ("?" without one), in the theme's
// primary container colours.
QPixmap avatarPixmap(const QString &name, int size);
