#pragma once

class QApplication;

// Keeps every drop-down's list within reach of its field: a list whose entries are wider than
// the field opens at most a little wider than it (MaxDropDownListWidth), and entries longer
// than that end with an ellipsis, their full text in the tooltip. Installed once per
// application.
void installDropDownFit(QApplication &app);

// How wide a drop-down's list may grow beyond its field to show its entries.
inline constexpr int MaxDropDownListWidth = 480;
