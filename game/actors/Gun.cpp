/*
 * Advances a shooter's fire and reload cycle by one frame per call.
 */
#include "actors/Gun.h"

#include <nlohmann/json.hpp>

void Gun::dumpGun(nlohmann::json& out) const {
    out["magazineSize"] = magazineSize;
    out["bulletsLeft"] = bulletsLeft;
    out["fireInterval"] = fireInterval;
    out["reloadTime"] = reloadTime;
    out["reloadCountdown"] = reloadCountdown;
}

bool Gun::firesThisFrame(int& counter) {
    if (reloadCountdown < 1) {
        ++counter;
        // The cast drops any fraction: 12 frames at factor 0.5 give 6, and 15 give 7.
        int interval = static_cast<int>(static_cast<float>(fireInterval) * fireRateFactor);
        // The actors keep the interval at 1 or more; a damaged value must not divide by zero.
        if (interval < 1) interval = 1;
        if (counter % interval != 0) return false;
        bulletsLeft -= 1;
        if (bulletsLeft < 1)
            reloadCountdown = static_cast<int>(static_cast<float>(reloadTime) * fireRateFactor);
        return true;
    }
    reloadCountdown -= 1;
    // The frame that ends the reload refills the magazine but does not fire; counting resumes on
    // the next call.
    if (reloadCountdown == 0) bulletsLeft = magazineSize;
    return false;
}
