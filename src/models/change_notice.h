#pragma once

#include "models/store_change.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// A StoreChange as the text of a server notice, so that the other counters hear what a write
// changed: "table=id,id;table=*" ("*" for a table whose changed rows are not named), tables and
// ids in ascending order.
namespace ChangeNotice {
// The channel every counter listens on.
inline constexpr const char *Channel = "quorvel_changes";
// PostgreSQL refuses a notice payload of 8000 bytes or more.
inline constexpr qsizetype PayloadLimit = 7999;

// The change as notice text; when it would pass `limit` bytes, its tables only, each as a
// whole-table change, so that the listeners read them again.
QByteArray payload(const StoreChange &change, qsizetype limit = PayloadLimit);
// Nothing when the text is not a notice of this form.
std::optional<StoreChange> parse(QByteArrayView text);
} // namespace ChangeNotice
