/*
 * Builds the transition object and hands it to the release pool; without a scene it returns null.
 */
#include "director/RadialWipeTransition.h"

namespace eng {

RadialWipeTransition* RadialWipeTransition::create(float seconds, Scene* scene) {
    if (!scene) return nullptr;
    auto* t = new RadialWipeTransition(toMicros(seconds), scene);
    t->autorelease();
    return t;
}

} // namespace eng
