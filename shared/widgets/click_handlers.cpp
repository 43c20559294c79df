#include "shared/widgets/click_handlers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>

namespace {

constexpr const char* kHolderName = "clickHandler";

// Lives as a child of its control, so the handler goes with the control.
class ClickHandler : public QObject {
  public:
    explicit ClickHandler(QObject* control) : QObject(control) { setObjectName(kHolderName); }

    std::function<void()> handler;
    // Set while the handler runs: what it does to its own list is not a click.
    bool running = false;

    void Run() {
        if (!handler) return;
        const bool outer = running;
        running = true;
        const std::function<void()> call = handler; // the handler may replace itself
        const QPointer<ClickHandler> self(this);    // or close the window of its control
        call();
        if (self) running = outer;
    }
};

// Which object the event being delivered now goes to, and whether it is the user's input.
// A list's selection changes for many reasons (Qt moves it to the next entry when the
// selected one is removed, or sets it when the list gets the focus); only a change made while
// the list handles the user's mouse or key is the user's click. An application-wide filter
// sees every event first, so it always names the latest one.
class InputTracker : public QObject {
  public:
    const QObject* target = nullptr; // compared only, never used
    bool userInput = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        target = watched;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            userInput = true;
            break;
        default:
            userInput = false;
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<InputTracker> g_inputTracker;

void TrackInput() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_inputTracker) return;
    g_inputTracker = new InputTracker;
    g_inputTracker->setParent(app);
    app->installEventFilter(g_inputTracker);
}

bool IsUserInputTo(const QListWidget* list) {
    return g_inputTracker && g_inputTracker->userInput &&
           (g_inputTracker->target == list || g_inputTracker->target == list->viewport());
}

ClickHandler* FindHolder(QObject* control) {
    if (!control) return nullptr;
    for (QObject* child : control->children()) {
        if (child->objectName() == kHolderName) {
            if (auto* holder = dynamic_cast<ClickHandler*>(child)) return holder;
        }
    }
    return nullptr;
}

// The holder of a control, made on the first registration; `connect` wires its signals then.
template <typename Connect> void Register(QObject* control, std::function<void()> handler, Connect connect) {
    if (!control) return;
    ClickHandler* holder = FindHolder(control);
    if (!holder) {
        holder = new ClickHandler(control);
        connect(holder);
    }
    holder->handler = std::move(handler);
}

} // namespace

void SetClickHandler(QComboBox* box, std::function<void()> handler) {
    Register(box, std::move(handler), [box](ClickHandler* holder) {
        // `activated` is the user's choice (mouse, keys, wheel), also of the entry already
        // shown; code selections come through SelectListIndex.
        QObject::connect(box, &QComboBox::activated, holder, [holder](int) { holder->Run(); });
    });
}

void SetClickHandler(QListWidget* list, std::function<void()> handler) {
    TrackInput();
    Register(list, std::move(handler), [list](ClickHandler* holder) {
        // The user's click, drag or key that selects an entry; code selections come through
        // SelectListIndex.
        QObject::connect(list, &QListWidget::itemSelectionChanged, holder, [list, holder] {
            if (holder->running || !IsUserInputTo(list) || list->selectedItems().isEmpty()) return;
            holder->Run();
        });
    });
}

void SetClickHandler(QAbstractButton* button, std::function<void()> handler) {
    Register(button, std::move(handler), [button](ClickHandler* holder) {
        if (auto* check = qobject_cast<QCheckBox*>(button)) {
            QObject::connect(check, &QCheckBox::stateChanged, holder, [holder](int) { holder->Run(); });
        } else {
            // An option button's Click is its becoming the chosen one; the option that the
            // choice clears gets none.
            QObject::connect(button, &QAbstractButton::toggled, holder, [holder](bool on) {
                if (on) holder->Run();
            });
        }
    });
}

bool SelectListIndex(QComboBox* box, int index) {
    if (!box || index < -1 || index >= box->count()) return false;
    box->setCurrentIndex(index);
    if (ClickHandler* holder = FindHolder(box)) holder->Run();
    return true;
}

bool SelectListIndex(QListWidget* list, int index) {
    if (!list || index < -1 || index >= list->count()) return false;
    if (index < 0) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentRow(index);
        list->scrollToItem(list->item(index));
    }
    if (ClickHandler* holder = FindHolder(list)) holder->Run();
    return true;
}

void SetChecked(QAbstractButton* button, bool checked) {
    if (!button) return;
    if (!checked && button->isChecked()) {
        // Qt keeps the chosen option of a group chosen; the programs can clear it.
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (groupExclusive) group->setExclusive(false);
        if (autoExclusive) button->setAutoExclusive(false);
        button->setChecked(false);
        if (autoExclusive) button->setAutoExclusive(true);
        if (groupExclusive) group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}
