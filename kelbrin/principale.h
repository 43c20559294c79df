#pragma once
#include <QMainWindow>

namespace kelbrin {

// Kelbrin's main window.
class Principale : public QMainWindow {
    Q_OBJECT
public:
    explicit Principale(QWidget* parent = nullptr);
};

} // namespace kelbrin
