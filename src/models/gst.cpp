#include "models/gst.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

const QList<GstState> &gstStates()
{
    // The names as the GST portal and its offline tool list them.
    static const QList<GstState> states{
        {u"01"_s, u"Jammu & Kashmir"_s},
        {u"02"_s, u"Himachal Pradesh"_s},
        {u"03"_s, u"Punjab"_s},
        {u"04"_s, u"Chandigarh"_s},
        {u"05"_s, u"Uttarakhand"_s},
        {u"06"_s, u"Haryana"_s},
        {u"07"_s, u"Delhi"_s},
        {u"08"_s, u"Rajasthan"_s},
        {u"09"_s, u"Uttar Pradesh"_s},
        {u"10"_s, u"Bihar"_s},
        {u"11"_s, u"Sikkim"_s},
        {u"12"_s, u"Arunachal Pradesh"_s},
        {u"13"_s, u"Nagaland"_s},
        {u"14"_s, u"Manipur"_s},
        {u"15"_s, u"Mizoram"_s},
        {u"16"_s, u"Tripura"_s},
        {u"17"_s, u"Meghalaya"_s},
        {u"18"_s, u"Assam"_s},
        {u"19"_s, u"West Bengal"_s},
        {u"20"_s, u"Jharkhand"_s},
        {u"21"_s, u"Odisha"_s},
        {u"22"_s, u"Chhattisgarh"_s},
        {u"23"_s, u"Madhya Pradesh"_s},
        {u"24"_s, u"Gujarat"_s},
        {u"25"_s, u"Daman & Diu"_s},
        {u"26"_s, u"Dadra & Nagar Haveli & Daman & Diu"_s},
        {u"27"_s, u"Maharashtra"_s},
        {u"29"_s, u"Karnataka"_s},
        {u"30"_s, u"Goa"_s},
        {u"31"_s, u"Lakshadweep"_s},
        {u"32"_s, u"Kerala"_s},
        {u"33"_s, u"Tamil Nadu"_s},
        {u"34"_s, u"Puducherry"_s},
        {u"35"_s, u"Andaman & Nicobar Islands"_s},
        {u"36"_s, u"Telangana"_s},
        {u"37"_s, u"Andhra Pradesh"_s},
        {u"38"_s, u"Ladakh"_s},
        {u"97"_s, u"Other Territory"_s},
    };
    return states;
}

QString gstStateName(const QString &code)
{
    const auto &states = gstStates();
    const auto it = std::find_if(states.cbegin(), states.cend(), [&](const GstState &s) { return s.code == code; });
    return it == states.cend() ? QString() : it->name;
}

QString gstStateLabel(const QString &code)
{
    const QString name = gstStateName(code);
    return name.isEmpty() ? code : u"%1 (%2)"_s.arg(name, code);
}

QString gstStateReturnText(const QString &code)
{
    const QString name = gstStateName(code);
    return name.isEmpty() ? code : code + u'-' + name;
}

namespace {

int base36Value(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A' + 10;
    return -1;
}

QChar base36Character(int value)
{
    return value < 10 ? QChar(u'0' + value) : QChar(u'A' + value - 10);
}

} // namespace

QChar gstinCheckCharacter(QStringView first14)
{
    if (first14.size() != 14)
        return {};
    int sum = 0;
    for (qsizetype i = 0; i < 14; ++i) {
        const int value = base36Value(first14.at(i));
        if (value < 0)
            return {};
        const int product = value * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    return base36Character((36 - sum % 36) % 36);
}

QString normalisedGstin(const QString &gstin)
{
    return gstin.trimmed().toUpper();
}

QString gstinError(const QString &raw)
{
    const QString gstin = normalisedGstin(raw);
    if (gstin.isEmpty())
        return {};
    if (gstin.size() != 15)
        return u"A GSTIN has 15 characters"_s;
    static const QRegularExpression pattern(u"^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"_s);
    if (!pattern.match(gstin).hasMatch())
        return u"This is not a GSTIN: 2 digits of the state, the 10 characters of the PAN, then 3 more"_s;
    if (gstStateName(gstin.left(2)).isEmpty())
        return u"A GSTIN starts with a state code; %1 is none"_s.arg(gstin.left(2));
    if (gstinCheckCharacter(QStringView(gstin).left(14)) != gstin.at(14))
        return u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s;
    return {};
}

namespace {

const char16_t *const Ones[] = {u"",         u"One",     u"Two",     u"Three",     u"Four",     u"Five",    u"Six",
                                u"Seven",    u"Eight",   u"Nine",    u"Ten",       u"Eleven",   u"Twelve",  u"Thirteen",
                                u"Fourteen", u"Fifteen", u"Sixteen", u"Seventeen", u"Eighteen", u"Nineteen"};
const char16_t *const Tens[] = {u"",      u"",      u"Twenty",  u"Thirty", u"Forty",
                                u"Fifty", u"Sixty", u"Seventy", u"Eighty", u"Ninety"};

// 1 to 999.
QStringList hundredsInWords(qint64 n)
{
    QStringList words;
    if (n >= 100) {
        words << QString::fromUtf16(Ones[n / 100]) << u"Hundred"_s;
        n %= 100;
    }
    if (n >= 20) {
        words << QString::fromUtf16(Tens[n / 10]);
        n %= 10;
    }
    if (n > 0)
        words << QString::fromUtf16(Ones[n]);
    return words;
}

// 1 and up: crores (themselves in words, however many), lakhs, thousands, the rest.
QStringList indianWords(qint64 n)
{
    QStringList words;
    if (n >= 10000000) {
        words << indianWords(n / 10000000) << u"Crore"_s;
        n %= 10000000;
    }
    if (n >= 100000) {
        words << hundredsInWords(n / 100000) << u"Lakh"_s;
        n %= 100000;
    }
    if (n >= 1000) {
        words << hundredsInWords(n / 1000) << u"Thousand"_s;
        n %= 1000;
    }
    if (n > 0)
        words << hundredsInWords(n);
    return words;
}

} // namespace

QString amountInWords(qint64 paise)
{
    const bool negative = paise < 0;
    const qint64 magnitude = negative ? -paise : paise;
    const qint64 rupees = magnitude / 100;
    const qint64 rest = magnitude % 100;
    QStringList words;
    if (negative)
        words << u"Minus"_s;
    if (rupees > 0 || rest == 0)
        words << u"Rupees"_s << (rupees > 0 ? indianWords(rupees) : QStringList{u"Zero"_s});
    if (rest > 0) {
        if (rupees > 0)
            words << u"and"_s;
        words << u"Paise"_s << indianWords(rest);
    }
    words << u"Only"_s;
    return words.join(u' ');
}
