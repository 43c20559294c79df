/*
 * Connects the doctor button: each click builds a new doctor dialog owned by the main window and
 * runs it modal, with no set-up call before it.
 */
#include "tavrel/app/doctor_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/plugins/dialog_doctor.h"

#include <QPushButton>

namespace tavrel {

void InstallDoctorTools(Principale& window) {
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_Doctor"));
    if (button == nullptr) return;
    QObject::connect(button, &QPushButton::clicked, &window, [&window] {
        Dialog_Doctor dialog(&window);
        dialog.exec();
    });
}

} // namespace tavrel
