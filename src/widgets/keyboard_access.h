#pragma once

class QApplication;
class QWidget;

// Enter (Return or the keypad's) activates the focused push button, tool button or drawn
// button (navigation entries, settings rows, switches) as Space does. Check boxes and radio
// buttons keep Enter for their dialog's default button. In a drop-down that is not editable,
// a blank typed while its name is being typed goes on with the search ("Classic Al" finds
// "Classic Almonds") instead of opening the list; a blank on its own still opens it. Keys
// that carry a control character (Ctrl+A, Backspace) never enter that search.
// Drop-downs are named by their label for screen readers, their choice being the value; a
// form's error line (a label of role "error" or "fieldError") is an alert, spoken as it appears.
// Installed once per application.
void installKeyboardAccess(QApplication &app);

// Tells screen readers to speak `source` (an error line that changed while shown) at once.
void announceAlert(QWidget *source);
