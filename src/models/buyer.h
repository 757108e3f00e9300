#pragma once

#include "models/row.h"

struct Buyer
{
    qint64 id = 0;
    QString name;
    QString address;
    QString phone;
    QString createdAt;

    static Buyer fromMap(const Row &row);
};
