#pragma once
// Controls that the wad tool windows share: the slot lists filled from object_types, the
// sunken path labels and the fixed-pitch font of their lists.
#include <QFont>

class QComboBox;
class QLabel;
class QWidget;

namespace tavrel {

struct ObjectsEnum;

// Every member i: i right-aligned in 3, "  $", i in 4 hexadecimal digits, ": " and the name;
// item data i. Nothing selected.
void FillSlotCombo(QComboBox* combo, const ObjectsEnum& slotList);
QLabel* MakeWadLabel(QWidget* parent, const char* name);
QFont FixedPitchFont();

} // namespace tavrel
