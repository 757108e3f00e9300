#include "services/store_error.h"

StoreError::StoreError(const QString &message) : message_(message), utf8_(message.toUtf8()) {}
