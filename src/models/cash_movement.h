#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Money put into the drawer or taken out of it, outside a sale: a float added, a supplier paid,
// tea and snacks.
enum class CashDirection { In, Out };

struct CashMovement
{
    qint64 id = 0;
    CashDirection direction = CashDirection::Out;
    qint64 amountPaise = 0;
    QString reason;
    QString movementDate;
    qint64 movedBy = 0;
    QString movedByName;
    QString createdAt;
};

// The reasons offered; any other text may be typed.
inline QStringList cashMovementReasons()
{
    return {QStringLiteral("Paid to supplier"), QStringLiteral("Tea and snacks"), QStringLiteral("Float added")};
}
