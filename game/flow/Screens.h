#pragma once

// What a screen asks for when the player leaves it. No screen builds another: each names the screen it
// leads to, and the navigator the shell installs at launch (the one place that knows every screen) stops
// the background music, builds the next screen with its factory and wipes to it.
namespace eng {
class Node;
}

namespace flow {

class Screens {
public:
    virtual ~Screens() = default;
    /// The main menu.
    virtual void goToMenu() = 0;
    /// The upgrade shop.
    virtual void goToShop() = 0;
    /// A new battle.
    virtual void goToBattle() = 0;
    /// The running screen shows its ways out (the battle's pause or results panel): the screens they lead
    /// to are made ready ahead, so leaving does not wait for their pictures.
    virtual void waysOutShown() {}
};

/// The installed navigator. Until the launch installs one, every request does nothing.
Screens& screens();
/// Installs `navigator` (not owned; it must outlive every screen). Null goes back to doing nothing.
void setScreens(Screens* navigator);

/// The running screen's layer: each screen holds its layer as its first child, overlays come after it.
/// During a wipe it is the incoming screen's. Null when no screen runs or it holds nothing.
eng::Node* runningScreenLayer();

/// A screen layer that answers the back key. The back key reaches the running screen through this alone,
/// so a new screen answers it without the key knowing the screen.
class BackKeyTarget {
public:
    /// What one back key press does on this screen.
    virtual void pressBackKey() = 0;

protected:
    ~BackKeyTarget() = default;
};

} // namespace flow
