#pragma once

#include <nlohmann/json_fwd.hpp>

// The gun every shooter carries (the captain, the survivors, the support helicopter): a magazine, a
// shot every fireInterval counted frames, and a reload when the magazine is empty. fireRateFactor
// shortens the interval and the reload while a fire-rate power-up runs.
struct Gun {
    int magazineSize = 1;
    int bulletsLeft = 1;
    int fireInterval = 1;
    int reloadTime = 0;
    int reloadCountdown = 0;
    float fireRateFactor = 1.0f;

    // One frame of the firing rule; true when the gun fires this frame. `counter` is the shooter's shot
    // counter: it stands still while reloading and is never reset, so after a reload the next shot comes
    // when it next reaches a multiple of the interval.
    bool firesThisFrame(int& counter);
    // The magazine and reload fields, into an actor's state dump.
    void dumpGun(nlohmann::json& out) const;
};
