#pragma once

class QApplication;

// Keeps every drop-down's list within reach of its field: a list whose entries are wider than
// the field opens at most MaxDropDownListWidth wide (or as wide as the field), and longer
// entries are shown elided, instead of a list stretched across the screen by one long name.
// Installed once per application.
void installDropDownFit(QApplication &app);

// How wide a drop-down's list may grow beyond its field to show its entries.
inline constexpr int MaxDropDownListWidth = 480;
