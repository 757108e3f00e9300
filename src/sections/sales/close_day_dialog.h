#pragma once

#include "models/day_close.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// "Close Day": the day's takings and payments per mode, the drawer as expected, the cash
// counted and the difference; closing writes the next numbered close and shows its document.
// Gives back the close when one was written.
QCoro::Task<std::optional<DayClose>> runCloseDayDialog(QWidget *context);

// "Reopen Day" for the last close: asks for the reason, then whether to reopen (Cancel has
// the focus), and reopens it. Gives back the close with its reopening when it was reopened.
QCoro::Task<std::optional<DayClose>> runReopenDayDialog(QWidget *context, DayClose close);

// The preview of one close's document, with Print, Save PDF and Open to Print.
QCoro::Task<> showDayCloseDocument(QWidget *context, DayClose close);
// "Shop Close — 15 Dec 2026": every counter's close of `date` and their sum, to print or save.
QCoro::Task<> showShopCloseDocument(QWidget *context, QString date);
