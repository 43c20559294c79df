#pragma once
#include <QMainWindow>

namespace dunmoral {

// Dunmoral's main window.
class Principale : public QMainWindow {
    Q_OBJECT
public:
    explicit Principale(QWidget* parent = nullptr);
};

} // namespace dunmoral
