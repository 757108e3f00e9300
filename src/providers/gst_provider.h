#pragma once

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QObject>
#include <QStringList>

// The GST returns of a month, for an administrator of a regular GST registration: the GSTR-1
// files and the tax summary for the monthly payment. Each runs off the window's thread and
// fails with StoreError, saying why (not an administrator, not a regular registration, a file
// that cannot be written).
class GstProvider final : public QObject
{
    Q_OBJECT

public:
    explicit GstProvider(QObject *parent = nullptr);

    // Writes the month's GSTR-1 CSV files into `folder`; the future's progress runs over the
    // steps (reading the month, then each file) and cancelling it stops before the next file.
    // Gives the paths written.
    QFuture<QStringList> exportGstr1(QDate month, QString folder) const;
    // The month's tax summary as a PDF.
    QFuture<QByteArray> taxSummaryPdf(QDate month) const;
};
