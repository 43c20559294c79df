#include "dunmoral/principale.h"

namespace dunmoral {

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Dunmoral");
    resize(640, 480);
}

} // namespace dunmoral
