#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Codes on the goods: the check digit of EAN-13 and UPC-A, the shop's own in-store codes, and
// codes that carry a weight or a price.

// The check digit of the digits before it (11 for UPC-A, 12 for EAN-13): weights 3 and 1 from
// the right, the digit that brings the sum to a multiple of 10. -1 when `digits` is not all digits.
int gtinCheckDigit(QStringView digits);

// An all-digit code of 12 (UPC-A) or 13 (EAN-13) digits is read as such.
bool isGtinShaped(QStringView code);

// "8901234567891 is not a valid barcode: check digit" for a 12- or 13-digit code whose last
// digit is wrong; nothing for any other code (letters, Code 128), which stay as they are.
QString barcodeError(const QString &code);

// The shop's own EAN-13 of serial `serial` (1 and up): 2, the serial in 11 digits, its check digit.
QString inStoreCode(qint64 serial);

// What a code with a weight or a price carries.
struct WeighedCode
{
    enum class Kind { Weight, Price };
    Kind kind = Kind::Weight;
    QString itemCode; // the item's digits, as on the code ("00042")
    qint64 value = 0; // grams, or paise
};

// The pattern of the shop's codes with a weight or a price, as the settings keep it: its
// letters in order, blanks ignored: digits that every such code starts with, then I for the
// item's code, then W for the weight in grams or P for the price in paise, then C for the check
// digit; 12 places (as a UPC-A) or 13 (as an EAN-13) in all, e.g. "2 IIIII WWWWW C".
class WeighedPattern final
{
public:
    // Why `text` cannot be the pattern, or nothing; an empty pattern (none) is allowed.
    static QString error(const QString &text);
    // The pattern of `text`; nothing when it is empty or wrong.
    static std::optional<WeighedPattern> parse(const QString &text);

    // The code's item and weight or price when it has the pattern's form (its prefix, its
    // length, all digits); nothing otherwise. `checkError` is set when the form matches but the
    // check digit is wrong.
    std::optional<WeighedCode> read(const QString &code, QString *checkError = nullptr) const;
    // The code of an item with a weight or price: nothing when the item's code is not all
    // digits, or one of them does not fit its places.
    std::optional<QString> make(const QString &itemCode, qint64 value) const;

    WeighedCode::Kind kind() const { return kind_; }
    QString text() const { return text_; }

private:
    QString text_;   // without blanks
    QString prefix_; // the fixed digits
    int itemAt = 0, itemLength = 0, valueAt = 0, valueLength = 0;
    WeighedCode::Kind kind_ = WeighedCode::Kind::Weight;
};

// The default pattern the settings offer.
inline constexpr char16_t DefaultWeighedPattern[] = u"2 IIIII WWWWW C";
