#pragma once

class QApplication;

// Enter (Return or the keypad's) activates the focused push button, tool button or drawn
// button (navigation entries, settings rows, switches) as Space does. Check boxes and radio
// buttons keep Enter for their dialog's default button. Installed once per application.
void installKeyboardAccess(QApplication &app);
