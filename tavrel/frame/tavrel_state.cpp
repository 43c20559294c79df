#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

namespace {
// The program's own state lives for the whole process; a StateScope points State() elsewhere.
TavrelState& ProcessState() {
    static TavrelState state;
    return state;
}
TavrelState* current = nullptr;
} // namespace

TavrelState& State() {
    return current ? *current : ProcessState();
}

void ResetState() {
    State() = TavrelState{};
}

StateScope::StateScope() : own_(new TavrelState{}), previous_(current) {
    current = own_;
}

StateScope::~StateScope() {
    current = previous_;
    delete own_;
}

} // namespace tavrel
