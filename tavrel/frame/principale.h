#pragma once
#include <QMainWindow>

namespace tavrel {

// Tavrel's main window.
class Principale : public QMainWindow {
    Q_OBJECT
public:
    explicit Principale(QWidget* parent = nullptr);
};

} // namespace tavrel
