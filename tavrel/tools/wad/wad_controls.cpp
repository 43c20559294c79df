/*
 * Builds the widgets that the wad tool windows share: a slot combo filled from an object list, a
 * sunken label with selectable text, and a small fixed-pitch font.
 */
#include "tavrel/tools/wad/wad_controls.h"

#include "platform/qt/qt_text.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"

#include <QComboBox>
#include <QLabel>

namespace tavrel {

void FillSlotCombo(QComboBox* combo, const ObjectsEnum& slotList) {
    combo->clear();
    for (size_t i = 0; i < slotList.Members.size(); ++i) {
        const auto slot = static_cast<int32_t>(i);
        // The item data is the member index, so the selected item maps back to its slot without
        // parsing the label text.
        combo->addItem(platform::ToQString(PadNumber(slot, 3, false) + "  $" + HexPadded(slot, 4) + ": " +
                                           slotList.Members[i]),
                       slot);
    }
    // Index -1 clears the selection, so no slot counts as chosen until the user or caller picks
    // one.
    combo->setCurrentIndex(-1);
}

QLabel* MakeWadLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(420);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFont FixedPitchFont() {
    // "Courier New" marks the control as fixed pitch for the UI language's fonts.
    QFont font("Courier New");
    // The TypeWriter hint lets Qt substitute another monospace font when Courier New is not
    // installed.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

} // namespace tavrel
