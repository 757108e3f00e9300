#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QWidget;

// Awaits the document and shows it in the preview with Print and Save PDF; completes when the
// preview closes. A document that cannot be built is reported in the message bar.
QCoro::Task<> printStockDocument(QWidget *context, const QString &title, const QString &documentName,
                                 QCoro::Task<QByteArray> document);
