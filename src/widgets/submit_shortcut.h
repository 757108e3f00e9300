#pragma once

class QAbstractButton;
class QWidget;

// Ctrl+Enter (Return or the keypad's) anywhere inside `form` presses `button` as a click would,
// when the button is shown and enabled; the button's tooltip ("Save (Ctrl+Enter)") and its
// accessible description say so.
void addSubmitShortcut(QWidget *form, QAbstractButton *button);
