#include "pennick/principale.h"

namespace pennick {

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Pennick");
    resize(640, 480);
}

} // namespace pennick
