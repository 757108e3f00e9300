#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QString>

class QWidget;

// Awaits the document built off the window's thread (with its progress and Cancel, see
// awaitDocument) and shows it in the preview with Print and Save PDF; completes when the
// preview closes, or at once when the build was cancelled or failed (said in the message bar).
QCoro::Task<> printStockDocument(QWidget *context, QString title, QString documentName,
                                 QFuture<QByteArray> document);
