#pragma once

// A drop-down is named by its label for a screen reader, as every other field is: its
// accessible name (or its buddy label's text), and its current entry as its value. Qt's own
// interface names a drop-down by its current entry on Linux. Installing it more than once is
// harmless; drop-downs a reader has asked about before keep the interface they were given.
void nameDropDownsByLabel();
