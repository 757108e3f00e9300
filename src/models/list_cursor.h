#pragma once

#include <QString>

// Where a page of a long list ends: the sort key of its last row (a date, a name) and the row's
// id, which orders rows of equal keys. The next page starts after it.
struct ListCursor
{
    QString key;
    qint64 id = 0;
};
