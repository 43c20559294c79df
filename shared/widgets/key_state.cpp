// AreKeysDown: which keys are held down, as the application's windows saw them pressed and
// released. One application-wide event filter keeps the state; it is installed when the
// application starts (and, failing that, at the first question).
#include "shared/widgets/controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <bitset>

namespace {

// Windows virtual-key codes of a key event; 0 for keys the programs never ask about.
int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 0x60 : 0x30) + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Asterisk:
        return keypad ? 0x6A : 0;
    case Qt::Key_Plus:
        return keypad ? 0x6B : 0;
    case Qt::Key_Minus:
        return keypad ? 0x6D : 0;
    case Qt::Key_Period:
        return keypad ? 0x6E : 0;
    case Qt::Key_Slash:
        return keypad ? 0x6F : 0;
    case Qt::Key_NumLock:
        return 0x90;
    case Qt::Key_ScrollLock:
        return 0x91;
    default:
        return 0;
    }
}

// The left and right forms of Shift, Ctrl and Alt are one key here: Qt reports them alike.
int GenericKey(int virtualKey) {
    switch (virtualKey) {
    case 0xA0:
    case 0xA1:
        return 0x10;
    case 0xA2:
    case 0xA3:
        return 0x11;
    case 0xA4:
    case 0xA5:
        return 0x12;
    default:
        return virtualKey;
    }
}

class KeyStateFilter : public QObject {
  public:
    explicit KeyStateFilter(QObject* parent) : QObject(parent) { setObjectName("keyStateFilter"); }

    std::bitset<256> down;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // The same event reaches the filter once per widget it is offered to; a held key
            // repeats its press and, in between, an auto-repeat release that changes nothing.
            if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease) break;
            if (const int vk = VirtualKeyOf(*key); vk > 0)
                down[static_cast<size_t>(vk)] = event->type() == QEvent::KeyPress;
            break;
        }
        case QEvent::ApplicationStateChange:
            // Keys released in another application's window are never seen here.
            if (QGuiApplication::applicationState() != Qt::ApplicationActive) down.reset();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

KeyStateFilter* g_filter = nullptr;

void InstallKeyStateFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_filter) return;
    g_filter = new KeyStateFilter(app);
    app->installEventFilter(g_filter);
    QObject::connect(g_filter, &QObject::destroyed, [] { g_filter = nullptr; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallKeyStateFilter)

bool AreKeysDown(int key1, int key2, int key3, int key4) {
    InstallKeyStateFilter();
    if (!g_filter) return false;
    bool first = true;
    for (const int key : {key1, key2, key3, key4}) {
        // Key 1 is always asked about (code 0 is never down); a later 0 ends the chord.
        if (key == 0 && !first) break;
        first = false;
        const int vk = GenericKey(key);
        if (vk <= 0 || vk > 255 || !g_filter->down[static_cast<size_t>(vk)]) return false;
    }
    return true;
}
