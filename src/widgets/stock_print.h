#pragma once

#include "models/business.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Reads the business profile, builds the document with it and shows it in the preview with
// Print and Save PDF; completes when the preview closes. A failure to read the profile or
// build the document is shown in the message bar.
QCoro::Task<> printStockDocument(QWidget *context, const QString &title, const QString &documentName,
                                 const std::function<QByteArray(const std::optional<Business> &)> &build);
