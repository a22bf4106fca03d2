#pragma once

#include "scene/Label.h"

#include <string>

namespace app {

// The player is told when progress stops reaching the disk (a full disk, a read-only folder, no file
// descriptors left): while the store's last write has failed, a notice over the game names the reason. It
// is no screen of the game: the Director draws it over every screen, it takes no touches and play goes on.
// It goes when a save works again (that save carries everything).
/// A failure of the copy beyond the store (a browser's storage, which a page copies each save to):
/// `reason` while the last copy failed, empty once one got there. The notice shows while either the
/// store's last write or this copy has failed.
void setStorageFailure(std::string reason);

class SaveNotice {
public:
    /// Shows, changes or hides the notice to match the store, after a tick.
    void afterTick();
    /// The notice's text; empty while none is shown.
    const std::string& text() const { return shown; }

private:
    eng::RefPtr<eng::Label> label;
    std::string shown;
};

} // namespace app
