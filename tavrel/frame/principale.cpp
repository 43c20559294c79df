#include "tavrel/frame/principale.h"

namespace tavrel {

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Tavrel");
    resize(640, 480);
}

} // namespace tavrel
