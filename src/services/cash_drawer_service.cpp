#include "services/cash_drawer_service.h"

#include "models/store_error.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"

using namespace Qt::StringLiterals;

CashDrawerService &CashDrawerService::instance()
{
    static CashDrawerService service;
    return service;
}

CashMovement CashDrawerService::addMovement(CashDirection direction, qint64 amountPaise, const QString &reason,
                                            qint64 movedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        CashMovement m;
        m.movementDate = todayStr();
        DayCloseService::ensureOpen(t, m.movementDate);
        if (amountPaise <= 0)
            throw StoreError::ruleBroken(u"The amount must be more than zero"_s);
        if (amountPaise > toPaise(MaxMoneyFigure))
            throw StoreError::ruleBroken(u"The amount is too large"_s);
        m.reason = reason.trimmed();
        if (m.reason.isEmpty())
            throw StoreError::ruleBroken(u"Enter the reason"_s);
        m.direction = direction;
        m.amountPaise = amountPaise;
        m.movedBy = movedBy;
        m.createdAt = nowTimestamp();
        m.movedByName = t.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {movedBy}).toString();
        m.id = t.insert(u"cash_movements"_s, {
                                                 {u"direction"_s, direction == CashDirection::In ? u"in"_s : u"out"_s},
                                                 {u"amount_paise"_s, amountPaise},
                                                 {u"reason"_s, m.reason},
                                                 {u"movement_date"_s, m.movementDate},
                                                 {u"moved_by"_s, movedBy},
                                                 {u"counter"_s, DatabaseService::instance().counter()},
                                                 {u"created_at"_s, m.createdAt},
                                             });
        t.noteChange(u"cash_movements"_s, m.id);
        return m;
    });
}

QList<CashMovement> CashDrawerService::movementsOn(const QString &date)
{
    QList<CashMovement> movements;
    DatabaseService::instance().db().forEachRow(
        u"SELECT m.*, u.display_name AS moved_by_name FROM cash_movements m LEFT JOIN users u ON u.id = m.moved_by "
        "WHERE m.movement_date = ? ORDER BY m.id"_s,
        {date}, [&](const Row &row) {
            CashMovement m;
            m.id = row.toInt(u"id"_s);
            m.direction = row.toText(u"direction"_s) == u"in" ? CashDirection::In : CashDirection::Out;
            m.amountPaise = row.toInt(u"amount_paise"_s);
            m.reason = row.toText(u"reason"_s);
            m.movementDate = row.toText(u"movement_date"_s);
            m.movedBy = row.toInt(u"moved_by"_s);
            m.movedByName = row.toText(u"moved_by_name"_s);
            m.createdAt = row.toText(u"created_at"_s);
            movements.append(m);
        });
    return movements;
}
