#pragma once

#include <QList>
#include <QString>

// GST identities and the texts of tax documents.

// A state or union territory as GST numbers it: "29", "Karnataka".
struct GstState
{
    QString code;
    QString name;
};

// Every state and union territory code a GSTIN may start with, by code.
const QList<GstState> &gstStates();
// The state's name, or empty for a code that is none.
QString gstStateName(const QString &code);
// "Karnataka (29)", as a place of supply is written on an invoice.
QString gstStateLabel(const QString &code);
// "29-Karnataka", as the returns' files write a place of supply.
QString gstStateReturnText(const QString &code);

// The check character of a GSTIN's first 14 characters (mod 36 over 0-9A-Z, the weights 1 and 2
// alternating from the left); a null QChar when one of them is not a digit or capital letter.
QChar gstinCheckCharacter(QStringView first14);
// Why `gstin` (trimmed, any case) is not a GSTIN, or nothing; empty is allowed.
QString gstinError(const QString &gstin);
// The GSTIN as stored: trimmed, in capitals.
QString normalisedGstin(const QString &gstin);

// The amount in words in the Indian system, for an invoice:
// 12005050 paise is "Rupees One Lakh Twenty Thousand Fifty and Paise Fifty Only".
QString amountInWords(qint64 paise);
