/*
 * Measures names trimmed and in UTF-16 code units against one limit, answering either with a
 * returned message or with a thrown StoreError.
 */
#include "models/name_rules.h"

#include "models/store_error.h"

using namespace Qt::StringLiterals;

QString nameLengthError(const QString &name)
{
    const qsizetype length = name.trimmed().size();
    if (length <= MaxNameLength)
        return {};
    return u"At most %1 characters (this one has %2)"_s.arg(MaxNameLength).arg(length);
}

void requireNameLength(const QString &name, const QString &what)
{
    if (name.trimmed().size() > MaxNameLength)
        throw StoreError(u"A %1 name can have at most %2 characters."_s.arg(what).arg(MaxNameLength));
}
