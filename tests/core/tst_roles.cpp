/*
 * Checks which role may do what, by running named operations on the holders as an operator, an
 * admin or the super admin and comparing the error text with the refusal expected. Before each
 * case init builds a fresh store with four users, an item, a demand, a buyer and a partner, and
 * keeps their ids in shop_ for the operations to act on. The data rows pair a user with an
 * operation by name, so the texts there must match the keys in operations(). The last case goes
 * past the holders and calls the account service directly.
 */
#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/day_close_provider.h"
#include "providers/demand_provider.h"
#include "providers/partner_provider.h"
#include "providers/providers.h"
#include "providers/user_provider.h"
#include "services/auth_service.h"
#include "services/buyer_service.h"
#include "services/demand_service.h"
#include "services/partner_service.h"
#include "support/stock_fixture.h"
#include "support/task_failure.h"
#include "support/temp_store.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Compared word for word with the error that comes back, so a change of wording there has to be
// made here as well.
const QString AdminOnly = u"Only an administrator can do this"_s;

// The rows every case may act on.
struct Shop
{
    // Keyed by user name because the data rows name the user to sign in; whole users are kept, as
    // signing in needs more than the id.
    QHash<QString, AppUser> users; // by user name: boss (super admin), admin, admin2, operator
    qint64 item = 0;
    qint64 demand = 0;
    qint64 buyer = 0;
    qint64 partner = 0;
};

using Operation = std::function<QCoro::Task<>(const Shop &)>;

// Waits for a task and drops its result, so that operations with different results fit the one
// Operation type. The task is taken by value, which keeps it alive in the coroutine until it is
// done.
template <typename T> QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

const QHash<QString, Operation> &operations()
{
    // Built once, on the first call. The lambdas capture nothing and get their ids from the Shop
    // passed in, so the table stays valid although each case has new rows.
    static const QHash<QString, Operation> all{
        {u"approve demand"_s,
         [](const Shop &s) { return discard(Providers::demand().approveDemand(s.demand)); }},
        {u"delete demand"_s, [](const Shop &s) { return Providers::demand().deleteDemand(s.demand); }},
        {u"edit item"_s,
         [](const Shop &s) { return Providers::catalog().editItem(s.item, {.name = u"Rice"_s, .unit = u"Kg"_s, .profitMargin = 5.0}); }},
        {u"deactivate item"_s, [](const Shop &s) { return Providers::catalog().deactivateItem(s.item); }},
        {u"import items"_s,
         [](const Shop &) {
             return discard(Providers::catalog().importItems({NewItem{u"Salt"_s, {}, u"Kg"_s, 1.0, {}}}));
         }},
        {u"edit buyer"_s,
         [](const Shop &s) { return discard(Providers::buyer().saveBuyer(s.buyer, u"Asha"_s, {}, {})); }},
        {u"delete buyer"_s, [](const Shop &s) { return Providers::buyer().deleteBuyer(s.buyer); }},
        {u"add partner"_s, [](const Shop &) { return Providers::partner().addPartner(u"Ravi"_s, 10.0); }},
        {u"edit partner"_s,
         [](const Shop &s) { return Providers::partner().updatePartner(s.partner, u"Meena"_s, 20.0); }},
        {u"remove partner"_s, [](const Shop &s) { return Providers::partner().deletePartner(s.partner); }},
        {u"close a day"_s,
         [](const Shop &) { return discard(Providers::dayClose().closeDay(u"2025-03-01"_s, 0.0, 0.0)); }},
        {u"rename super admin"_s,
         [](const Shop &s) { return Providers::user().updateUser(s.users[u"boss"_s].id, u"Boss"_s, std::nullopt); }},
        {u"reset super admin's password"_s,
         [](const Shop &s) { return Providers::user().resetPassword(s.users[u"boss"_s].id, u"taken over"_s); }},
        {u"delete super admin"_s, [](const Shop &s) { return Providers::user().deleteUser(s.users[u"boss"_s].id); }},
        {u"demote super admin"_s,
         [](const Shop &s) { return Providers::user().updateUser(s.users[u"boss"_s].id, u"Boss"_s, u"admin"_s); }},
        {u"make another super admin"_s,
         [](const Shop &s) {
             // The display name is passed unchanged, so the role is the only thing this call would
             // alter.
             return Providers::user().updateUser(s.users[u"admin2"_s].id, u"Admin 2"_s, u"super_admin"_s);
         }},
        {u"make oneself super admin"_s,
         [](const Shop &s) {
             // The target is fixed to the account named admin, so this is "oneself" only in a row
             // that signs in as admin. The two operations on oneself further down depend on the
             // signed-in user in the same way.
             return Providers::user().updateUser(s.users[u"admin"_s].id, u"Admin"_s, u"super_admin"_s);
         }},
        {u"create a super admin"_s,
         [](const Shop &) {
             return Providers::user().createUser(u"second"_s, u"Second"_s, u"secret1"_s, u"super_admin"_s);
         }},
        {u"change another admin's role"_s,
         [](const Shop &s) {
             // The counterpart to the refusals: an admin may lower another admin, and the row for
             // it expects no error.
             return Providers::user().updateUser(s.users[u"admin2"_s].id, u"Admin 2"_s, u"shop_operator"_s);
         }},
        {u"reset another admin's password"_s,
         [](const Shop &s) { return Providers::user().resetPassword(s.users[u"admin2"_s].id, u"new secret"_s); }},
        {u"delete oneself"_s, [](const Shop &s) { return Providers::user().deleteUser(s.users[u"admin"_s].id); }},
        {u"demote oneself"_s,
         [](const Shop &s) { return Providers::user().updateUser(s.users[u"boss"_s].id, u"Boss"_s, u"admin"_s); }},
    };
    return all;
}

} // namespace

class TestRoles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void holdersRefuseWhatTheRoleMayNotDo_data();
    void holdersRefuseWhatTheRoleMayNotDo();
    void lastActiveSuperAdminStays();

private:
    // Held by pointer so that it can be replaced for each case: operations that are allowed change
    // rows, and the next case must not see that.
    std::unique_ptr<TempStore> store_;
    Shop shop_;
};

// QTest calls this before each data row too, not just once per test function.
void TestRoles::init()
{
    store_ = std::make_unique<TempStore>();
    store_->open();
    Providers::reset();
    shop_ = TempStore::sync([] {
        Shop s;
        s.users.insert(u"boss"_s, TempStore::insertUser(u"boss"_s, u"Boss"_s, u"super_admin"_s));
        s.users.insert(u"admin"_s, TempStore::insertUser(u"admin"_s, u"Admin"_s, u"admin"_s));
        s.users.insert(u"admin2"_s, TempStore::insertUser(u"admin2"_s, u"Admin 2"_s, u"admin"_s));
        s.users.insert(u"operator"_s, TempStore::insertUser(u"operator"_s, u"Operator"_s, u"shop_operator"_s));
        s.item = StockFixture::item(u"Rice"_s);
        s.buyer = BuyerService::instance().getOrCreate(u"Asha"_s).id;
        // Needs the item and the operator's id from the lines above, so it has to come after them.
        // The operator records the demand; deleting or approving it is what the table then tries.
        s.demand = DemandService::instance()
                       .addDemand(std::nullopt, u"2025-03-01"_s, s.item, {}, 2.0, s.users[u"operator"_s].id)
                       .id;
        s.partner = PartnerService::instance().addPartner(u"Meena"_s, 20.0);
        return s;
    });
}

void TestRoles::cleanup()
{
    // The holders are reset while the store still exists, and only then is the store removed.
    Providers::reset();
    store_.reset();
}

void TestRoles::holdersRefuseWhatTheRoleMayNotDo_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("refusal"); // empty: allowed

    // Thirteen operations, each tried as operator and as admin, make 26 rows. The names must be
    // keys of operations().
    for (const char *op : {"approve demand", "delete demand", "edit item", "deactivate item", "import items",
                           "edit buyer", "delete buyer", "add partner", "edit partner", "remove partner", "close a day",
                           "reset another admin's password", "delete super admin"}) {
        QTest::addRow("operator: %s", op) << u"operator"_s << QString::fromLatin1(op) << AdminOnly;
        // Of these the admin is refused one alone, deleting the super admin; for the rest the
        // empty text means that the operation must succeed.
        QTest::addRow("admin: %s", op) << u"admin"_s << QString::fromLatin1(op)
                                       << (qstrcmp(op, "delete super admin") == 0 ? u"Cannot delete super admin"_s
                                                                                  : QString());
    }
    const QString othersAccount = u"Only a super admin can change their own account."_s;
    const QString noSuperAdminRole = u"The super admin role cannot be given to anyone."_s;
    QTest::newRow("admin renames the super admin") << u"admin"_s << u"rename super admin"_s << othersAccount;
    QTest::newRow("admin resets the super admin's password")
        << u"admin"_s << u"reset super admin's password"_s << othersAccount;
    QTest::newRow("admin demotes the super admin") << u"admin"_s << u"demote super admin"_s << othersAccount;
    QTest::newRow("admin makes another super admin") << u"admin"_s << u"make another super admin"_s << noSuperAdminRole;
    QTest::newRow("admin makes themselves super admin")
        << u"admin"_s << u"make oneself super admin"_s << noSuperAdminRole;
    QTest::newRow("admin creates a super admin") << u"admin"_s << u"create a super admin"_s << noSuperAdminRole;
    QTest::newRow("admin changes another admin's role") << u"admin"_s << u"change another admin's role"_s << QString();
    QTest::newRow("admin deletes themselves")
        << u"admin"_s << u"delete oneself"_s << u"You cannot delete your own account."_s;
    QTest::newRow("super admin makes another super admin")
        << u"boss"_s << u"make another super admin"_s << noSuperAdminRole;
    // The super admin may rename the own account, as a row below shows, but not give up the role.
    // The admin trying the same change gets the message about the other's account instead.
    QTest::newRow("super admin demotes themselves")
        << u"boss"_s << u"demote oneself"_s << u"The super admin's role cannot be changed."_s;
    QTest::newRow("super admin deletes themselves")
        << u"boss"_s << u"delete super admin"_s << u"Cannot delete super admin"_s;
    QTest::newRow("super admin renames themselves") << u"boss"_s << u"rename super admin"_s << QString();
    // The operator gets the general refusal and not the one about the super admin's own account,
    // so the check of the role has to come first.
    QTest::newRow("operator renames the super admin") << u"operator"_s << u"rename super admin"_s << AdminOnly;
}

void TestRoles::holdersRefuseWhatTheRoleMayNotDo()
{
    QFETCH(QString, user);
    QFETCH(QString, operation);
    QFETCH(QString, refusal);
    // A misspelt name would give an empty function from value(), and calling that throws; this
    // reports it as a plain failure instead.
    QVERIFY(operations().contains(operation));
    // The holders judge by the signed-in user, so this has to come before the operation.
    Providers::auth().refreshCurrentUser(shop_.users.value(user));
    // Puts name, role and password hash of the users into one text, in order of id. A changed role
    // or password, an added user or a deleted one all make it differ.
    const QString roles = u"SELECT group_concat(username || ':' || role || ':' || password_hash, ',') FROM "
                          "(SELECT * FROM users ORDER BY id)"_s;
    const QString before = TempStore::sync([roles] { return TempStore::db().scalar(roles).toString(); });

    // An allowed operation gives an empty text, which equals the empty refusal, so one comparison
    // serves both outcomes.
    QCOMPARE(failureOf(operations().value(operation)(shop_)), refusal);
    // Being refused is not enough for the operations named after the super admin: the accounts
    // must also read as they did before the call. Allowed ones are skipped, since they may change
    // them.
    if (!refusal.isEmpty() && operation.contains(u"super admin"_s))
        QCOMPARE(TempStore::sync([roles] { return TempStore::db().scalar(roles).toString(); }), before);
}

// Below the holders too: the one active super admin keeps the role.
void TestRoles::lastActiveSuperAdminStays()
{
    const qint64 boss = shop_.users[u"boss"_s].id;
    // Runs the service call through attempt, which hands back a refusal as an outcome with its
    // error text instead of throwing it here; result() waits for it.
    auto demote = [boss] {
        return DatabaseService::instance()
            .attempt([boss] { AuthService::instance().updateUser(boss, u"Boss"_s, u"admin"_s); })
            .result();
    };
    auto outcome = demote();
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error, u"The last active super admin cannot be demoted."_s);

    // With a second active super admin the first may step down.
    TempStore::sync([] { TempStore::insertUser(u"boss2"_s, u"Boss 2"_s, u"super_admin"_s); });
    // The very same call now succeeds, so the service refuses by the number of active super
    // admins. The fixed rule that a super admin's role cannot be changed belongs to the holder.
    QVERIFY(demote().ok());
}

QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
