#pragma once
#include <QMainWindow>

namespace sorvane {

// Sorvane's main window.
class Principale : public QMainWindow {
    Q_OBJECT
public:
    explicit Principale(QWidget* parent = nullptr);
};

} // namespace sorvane
