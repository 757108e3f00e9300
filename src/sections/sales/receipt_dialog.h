#pragma once

#include "models/sale.h"

#include <QCoroTask>
#include <QList>

class QWidget;

// The receipt of one transaction in the window: its preview on A4, "Save PDF" and "Open to
// Print"; `reprint` for a receipt shown again after its sale, marked so on the paper. Completes
// when the dialog is closed.
QCoro::Task<> showReceiptDialog(QWidget *context, QList<Sale> lines, bool reprint = false);
