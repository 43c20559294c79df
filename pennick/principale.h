#pragma once
#include <QMainWindow>

namespace pennick {

// Pennick's main window.
class Principale : public QMainWindow {
    Q_OBJECT
public:
    explicit Principale(QWidget* parent = nullptr);
};

} // namespace pennick
