#pragma once

#include <QString>

// The longest name a buyer, item, partner or supplier can have. A longer one is no name a shop
// uses, and it would stretch every list, drop-down and printout it appears in.
inline constexpr qsizetype MaxNameLength = 100;

// The form's message under a name field that is too long, or nothing when the (trimmed) name
// fits: "At most 100 characters (this one has 300)".
QString nameLengthError(const QString &name);

// The store's last check before a name is written: throws StoreError, naming what the name is
// for ("buyer", "item", ...), when the trimmed name is longer than MaxNameLength.
void requireNameLength(const QString &name, const QString &what);
