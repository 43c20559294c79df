#include "kelbrin/principale.h"

namespace kelbrin {

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Kelbrin");
    resize(640, 480);
}

} // namespace kelbrin
