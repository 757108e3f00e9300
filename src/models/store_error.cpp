/*
 * Builds the store's errors and sorts them by SQLite result code, so a row refused by a service
 * rule answers the same questions as one refused by the database.
 */
#include "models/store_error.h"

namespace {
// SQLite's primary result code of a constraint failure; extended codes keep it in the low byte.
constexpr int ConstraintCode = 19;
// The extended reason sits above the low byte: UniqueCode is 19 | (8 << 8) = 2067, and masking it
// with 0xFF gives 19 again.
constexpr int ForeignKeyCode = ConstraintCode | (3 << 8);
constexpr int PrimaryKeyCode = ConstraintCode | (6 << 8);
constexpr int UniqueCode = ConstraintCode | (8 << 8);
constexpr int CheckCode = ConstraintCode | (1 << 8);
} // namespace

StoreError::StoreError(const QString &message, int code) : message_(message), utf8_(message.toUtf8()), code_(code) {}

bool StoreError::isConstraint() const
{
    return (code_ & 0xFF) == ConstraintCode;
}

bool StoreError::isUniqueViolation() const
{
    return code_ == UniqueCode || code_ == PrimaryKeyCode;
}

bool StoreError::isForeignKeyViolation() const
{
    return code_ == ForeignKeyCode;
}

StoreError StoreError::ruleBroken(const QString &message)
{
    return StoreError(message, CheckCode);
}

StoreError StoreError::duplicate(const QString &message)
{
    return StoreError(message, UniqueCode);
}
