#pragma once
// Click handlers of lists, combo boxes, check boxes and option buttons.
//
// In these programs a selection made from code runs the control's Click handler exactly as
// the user's selection does, and windows rely on it (busy flags that make a handler return at
// once, handlers that return when the selection already matches the data). Qt's signals do
// not behave that way, so a window registers each such handler here and makes its own
// selections through SelectListIndex and SetChecked:
//  - a list or combo box: the handler runs once for each selection by the user, and once for
//    each SelectListIndex, also when the index is the one already selected;
//  - a check box: the handler runs once for each change of its state, by the user or by code;
//  - an option button: the handler runs once each time it becomes the chosen option.
// Filling, clearing or removing entries runs no handler, nor does code that sets the
// selection of a list or combo box without SelectListIndex.
#include <functional>

class QAbstractButton;
class QComboBox;
class QListWidget;

// Registers (or replaces) the Click handler of the control; an empty function removes it.
void SetClickHandler(QComboBox* box, std::function<void()> handler);
void SetClickHandler(QListWidget* list, std::function<void()> handler);
void SetClickHandler(QAbstractButton* button, std::function<void()> handler);

// Selects entry `index` (-1 for none) and runs the Click handler. An index outside the list
// changes nothing and gives False.
bool SelectListIndex(QComboBox* box, int index);
bool SelectListIndex(QListWidget* list, int index);

// Sets a check box or option button. An option button set to False is cleared even when it is
// the chosen one of its group, leaving no option chosen.
void SetChecked(QAbstractButton* button, bool checked);
