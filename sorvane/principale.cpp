#include "sorvane/principale.h"

namespace sorvane {

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Sorvane");
    resize(640, 480);
}

} // namespace sorvane
