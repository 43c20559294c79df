/*
 * Builds the picker's widgets, fills its list and hands the choice back through ExitValue,
 * ValoreNumerico and ValoreTesto. ImpostaValori clears ExitValue and the list each time the picker
 * is prepared, so a choice from an earlier opening never survives. OK copies the selected entry's
 * stored number and its text. Cancel clears ExitValue before closing.
 */
#include "tavrel/tools/wad/dialog_select.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

Dialog_Select::Dialog_Select(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Select");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(" Select ");
    auto* layout = new QVBoxLayout(this);
    Label_NomeValore = new QLabel(this);
    Label_NomeValore->setObjectName("Label_NomeValore");
    Combo_Valori = new QComboBox(this);
    Combo_Valori->setObjectName("Combo_Valori");
    Combo_Valori->setMinimumWidth(220);
    auto* row = new QHBoxLayout;
    row->addWidget(Label_NomeValore);
    row->addWidget(Combo_Valori, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    Pul_Ok = new QPushButton("OK", this);
    Pul_Ok->setObjectName("Pul_Ok");
    Pul_Cancel = new QPushButton(this);
    Pul_Cancel->setObjectName("Pul_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(Pul_Ok);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);
    connect(Pul_Ok, &QPushButton::clicked, this, &Dialog_Select::Pul_Ok_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Dialog_Select::Pul_Cancel_Click);
    // The load: the UI font and the Cancel caption.
    ApplyUiFont(this);
    Pul_Cancel->setText(UiQString(GetUiText(145)));
}

void Dialog_Select::ImpostaValori(int tipoValore) {
    ExitValue = false;
    Combo_Valori->clear();
    // Any kind but 1 returns here with the list empty, so a later OK finds no current index and
    // only shows the message.
    if (tipoValore != 1) return;
    Label_NomeValore->setText("Animation Command: ");
    setWindowTitle("Select Anim Command");
    // Index 0 of AnimCommandNames is skipped. Each entry stores its table index as item data, so
    // the first list entry carries 1 while sitting at list position 0.
    for (size_t type = 1; type < AnimCommandNames.size(); ++type)
        Combo_Valori->addItem(platform::ToQString(AnimCommandNames[type]), static_cast<int>(type));
    Combo_Valori->setCurrentIndex(0);
}

void Dialog_Select::Pul_Ok_Click() {
    const int index = Combo_Valori->currentIndex();
    if (index < 0) {
        platform::Ui().Message("No item selected", platform::MsgButtons::Ok);
        return;
    }
    // A choice is made only with an entry.
    ExitValue = true;
    // The number is the stored table index, not the list position. For position 0 it is 1.
    ValoreNumerico = Combo_Valori->itemData(index).toInt();
    ValoreTesto = platform::FromQString(Combo_Valori->itemText(index));
    accept();
}

void Dialog_Select::Pul_Cancel_Click() {
    ExitValue = false;
    reject();
}

} // namespace tavrel
