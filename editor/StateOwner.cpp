#include "editor/StateOwner.h"

#include <atomic>

namespace lumivo {

namespace {
std::atomic<StateOwner*> gSharedOwner{nullptr};
}

StateOwner* StateOwner::shared() {
    return gSharedOwner.load();
}

void StateOwner::setShared(StateOwner* owner) {
    gSharedOwner.store(owner);
}

} // namespace lumivo
