#include "services/postgres_backend.h"

#include "models/store_error.h"
#include "services/postgres_dialect.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Type OIDs of PostgreSQL's built-in types (fixed in its catalog).
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// SQLite's result codes for the failures services tell apart, so that StoreError's questions
// (isConstraint, isUniqueViolation, isForeignKeyViolation) read the same on both engines.
constexpr int ConstraintCode = 19;

int codeOf(const char *sqlstate)
{
    if (!sqlstate)
        return 0;
    const QByteArrayView state(sqlstate);
    if (state == "40001" || state == "40P01")
        return PostgresRetryCode;
    if (state == "23505")
        return ConstraintCode | (8 << 8);
    if (state == "23503")
        return ConstraintCode | (3 << 8);
    if (state == "23514")
        return ConstraintCode | (1 << 8);
    if (state == "23502")
        return ConstraintCode | (5 << 8);
    if (state.startsWith("23"))
        return ConstraintCode;
    // raise_exception from a trigger's guard: SQLite's RAISE(ABORT, …) is a constraint failure.
    if (state == "P0001")
        return ConstraintCode | (7 << 8);
    return 1;
}

QByteArray decodeBytea(const char *text, int length)
{
    // The hex form, "\x0a1b…", PostgreSQL's default output.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    size_t size = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
    QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
    PQfreemem(bytes);
    return out;
}

void ignoreNotice(void *, const char *)
{
}

} // namespace

PostgresResult::PostgresResult(pg_result *result) : result_(result)
{
}

PostgresResult::~PostgresResult()
{
    if (result_)
        PQclear(result_);
}

PostgresResult::PostgresResult(PostgresResult &&other) noexcept : result_(other.result_)
{
    other.result_ = nullptr;
}

int PostgresResult::rows() const
{
    return PQntuples(result_);
}

int PostgresResult::columns() const
{
    return PQnfields(result_);
}

QString PostgresResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(result_, column));
}

QVariant PostgresResult::value(int row, int column) const
{
    if (PQgetisnull(result_, row, column))
        return QVariant();
    const char *text = PQgetvalue(result_, row, column);
    const int length = PQgetlength(result_, row, column);
    switch (PQftype(result_, column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
        return QVariant(std::strtod(text, nullptr));
    case NumericOid: {
        const QByteArrayView digits(text, length);
        if (!digits.contains('.') && !digits.contains('e') && !digits.contains('N'))
            return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
        const double value = std::strtod(text, nullptr);
        // A sum of integers PostgreSQL gives as numeric: an integer when it is one.
        if (digits.contains('.') && !digits.contains('e')) {
            const QByteArrayView fraction = digits.sliced(digits.indexOf('.') + 1);
            bool whole = true;
            for (const char c : fraction)
                whole = whole && c == '0';
            if (whole)
                return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
        }
        return QVariant(value);
    }
    case BoolOid:
        return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
    case ByteaOid:
        return QVariant(decodeBytea(text, length));
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

int PostgresResult::changed() const
{
    return std::atoi(PQcmdTuples(result_));
}

qint64 PostgresRow::integer(const pg_result *result, int row, int column)
{
    const char *text = PQgetvalue(result, row, column);
    if (PQftype(result, column) == BoolOid)
        return text[0] == 't' ? 1 : 0;
    // A real or numeric read as an integer is cut towards zero, as SQLite's is.
    char *end = nullptr;
    const qint64 value = std::strtoll(text, &end, 10);
    if (end && (*end == '.' || *end == 'e' || *end == 'E'))
        return qint64(std::strtod(text, nullptr));
    return value;
}

double PostgresRow::real(const pg_result *result, int row, int column)
{
    return std::strtod(PQgetvalue(result, row, column), nullptr);
}

bool PostgresRow::isNull(const pg_result *result, int row, int column)
{
    return PQgetisnull(result, row, column) != 0;
}

QByteArrayView PostgresRow::bytes(const pg_result *result, int row, int column)
{
    return {PQgetvalue(result, row, column), PQgetlength(result, row, column)};
}

PostgresBackend::PostgresBackend(const QString &url)
{
    conn_ = PQconnectdb(url.toUtf8().constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError(u"Cannot connect to the shop's server: "_s + message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    PQsetClientEncoding(conn_, "UTF8");
}

PostgresBackend::~PostgresBackend()
{
    if (conn_)
        PQfinish(conn_);
}

void PostgresBackend::fail(const pg_result *result, const QString &what) const
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    if (message.isEmpty())
        message = u"The shop's server failed on "_s + what;
    const int code = result ? codeOf(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : 1;
    // For a developer finding which statement the server refused.
    static const bool trace = qEnvironmentVariableIsSet("QUORVEL_PG_TRACE");
    if (trace)
        qWarning("PostgreSQL refused: %s\n  %s\n  %s", qPrintable(message), qPrintable(what),
                 qPrintable(PostgresDialect::translate(what)));
    throw StoreError(message, code);
}

PostgresResult PostgresBackend::check(pg_result *result, const QString &what) const
{
    PostgresResult owned(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, what);
    return owned;
}

PostgresResult PostgresBackend::run(const QString &sqliteSql, const QVariantList &args)
{
    auto it = prepared_.constFind(sqliteSql);
    if (it == prepared_.constEnd()) {
        const QByteArray name = "qv" + QByteArray::number(++nextName_);
        const QByteArray text = PostgresDialect::translate(sqliteSql).toUtf8();
        // Types left to the server: it infers each value's from where it is used.
        check(PQprepare(conn_, name.constData(), text.constData(), 0, nullptr), sqliteSql);
        it = prepared_.insert(sqliteSql, name);
    }
    const int n = int(args.size());
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char *> values(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QVariant &value = args.at(i);
        if (value.isNull())
            continue;
        QByteArray &text = texts[size_t(i)];
        switch (value.typeId()) {
        case QMetaType::Bool:
            text = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            text = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            text = value.toByteArray();
            formats[size_t(i)] = 1;
            break;
        default:
            text = value.toString().toUtf8();
        }
        values[size_t(i)] = text.constData();
        lengths[size_t(i)] = int(text.size());
    }
    return check(PQexecPrepared(conn_, it.value().constData(), n, values.data(), lengths.data(), formats.data(), 0),
                 sqliteSql);
}

void PostgresBackend::executeNative(const QString &sql)
{
    check(PQexec(conn_, sql.toUtf8().constData()), sql);
}

bool PostgresBackend::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PostgresBackend::transactionFailed() const
{
    return PQtransactionStatus(conn_) == PQTRANS_INERROR;
}
