#pragma once

#include <QString>

#include <functional>

class QComboBox;

// Makes a drop-down of names searchable as the till's item field is: it can be typed in, its
// list offers the names that contain the typed text anywhere (any case), and Enter takes the
// highlighted name, else the name typed, else the first name containing it, and then calls
// `chosen` (to move on to the next field). Text that matches nothing says so and stays.
void makeNameSearch(QComboBox *combo, const QString &placeholder, std::function<void()> chosen);

// The row whose name the drop-down's text is (any case), or -1: a text typed and left without
// a choice chooses nothing, whatever was chosen before.
int chosenRow(const QComboBox *combo);

// The row Enter takes for a typed text: the name typed exactly (any case), else the first name
// containing it; -1 when none does or the text is blank.
int matchingRow(const QComboBox *combo, const QString &text);
