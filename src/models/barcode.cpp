#include "models/barcode.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A weighed code is as long as a UPC-A (number system 2 is random weight there) or an EAN-13.
bool isCodeLength(qsizetype n)
{
    return n == 12 || n == 13;
}

} // namespace

int gtinCheckDigit(QStringView digits)
{
    if (!allDigits(digits))
        return -1;
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i].unicode() - u'0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

bool isGtinShaped(QStringView code)
{
    return (code.size() == 12 || code.size() == 13) && allDigits(code);
}

QString barcodeError(const QString &raw)
{
    const QString code = raw.trimmed();
    if (!isGtinShaped(code))
        return {};
    if (gtinCheckDigit(QStringView(code).chopped(1)) == code.back().unicode() - u'0')
        return {};
    return u"%1 is not a valid barcode: check digit"_s.arg(code);
}

QString inStoreCode(qint64 serial)
{
    const QString body = u"2"_s + QString::number(serial).rightJustified(11, u'0');
    return body + QString::number(gtinCheckDigit(body));
}

QString WeighedPattern::error(const QString &text)
{
    QString compact = text;
    compact.remove(u' ');
    if (compact.isEmpty())
        return {};
    if (!parse(text))
        return u"A pattern has 12 or 13 places: digits, then I for the item's code, then W for the weight in "
               "grams or P for the price in paise, then C"_s;
    return {};
}

std::optional<WeighedPattern> WeighedPattern::parse(const QString &text)
{
    QString compact = text.toUpper();
    compact.remove(u' ');
    if (!isCodeLength(compact.size()) || !compact.endsWith(u'C'))
        return std::nullopt;
    WeighedPattern pattern;
    pattern.text_ = compact;
    int at = 0;
    while (at < compact.size() && compact[at].isDigit())
        ++at;
    if (at == 0)
        return std::nullopt;
    pattern.prefix_ = compact.left(at);
    pattern.itemAt = at;
    while (at < compact.size() && compact[at] == u'I')
        ++at;
    pattern.itemLength = at - pattern.itemAt;
    const QChar valueLetter = at < compact.size() ? compact[at] : QChar();
    if (valueLetter != u'W' && valueLetter != u'P')
        return std::nullopt;
    pattern.kind_ = valueLetter == u'W' ? WeighedCode::Kind::Weight : WeighedCode::Kind::Price;
    pattern.valueAt = at;
    while (at < compact.size() && compact[at] == valueLetter)
        ++at;
    pattern.valueLength = at - pattern.valueAt;
    if (pattern.itemLength == 0 || at != compact.size() - 1)
        return std::nullopt;
    return pattern;
}

std::optional<WeighedCode> WeighedPattern::read(const QString &raw, QString *checkError) const
{
    const QString code = raw.trimmed();
    if (code.size() != text_.size() || !allDigits(code) || !code.startsWith(prefix_))
        return std::nullopt;
    if (const QString error = barcodeError(code); !error.isEmpty()) {
        if (checkError)
            *checkError = error;
        return std::nullopt;
    }
    return WeighedCode{kind_, code.mid(itemAt, itemLength), code.mid(valueAt, valueLength).toLongLong()};
}

std::optional<QString> WeighedPattern::make(const QString &itemCode, qint64 value) const
{
    const QString digits = itemCode.trimmed();
    if (!allDigits(digits) || digits.size() > itemLength || value < 0)
        return std::nullopt;
    const QString valueDigits = QString::number(value);
    if (valueDigits.size() > valueLength)
        return std::nullopt;
    const QString body =
        prefix_ + digits.rightJustified(itemLength, u'0') + valueDigits.rightJustified(valueLength, u'0');
    return body + QString::number(gtinCheckDigit(body));
}
