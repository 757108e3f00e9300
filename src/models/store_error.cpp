#include "models/store_error.h"

namespace {
// SQLite's primary result code of a constraint failure; extended codes keep it in the low byte.
constexpr int ConstraintCode = 19;
} // namespace

StoreError::StoreError(const QString &message, int code) : message_(message), utf8_(message.toUtf8()), code_(code) {}

bool StoreError::isConstraint() const
{
    return (code_ & 0xFF) == ConstraintCode;
}
