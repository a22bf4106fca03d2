#pragma once

#include "InputScript.h"
#include "ScriptPlayer.h"
#include "platform/Platform.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace eng {
class Node;
} // namespace eng

namespace app {

// A bot that plays the battle as a careful player would, with one finger and from what is on the screen:
// the captain, the zombies, their projectiles, the coins, pickups and waiting survivors, and the special
// skill's button. It steers away from projectiles and zombies and towards what can be picked up, taps the
// air strike when the button shows it charged, and taps RETRY on the results panel. Outside a battle it
// taps PLAY on the menu (and BACK or CLOSE to get there); it never touches a panel's other buttons. It
// keeps no randomness of its own: the same game (device, clock, save) gives the same play.
class Autoplay {
public:
    // Ticks between decisions on the menu and the results panel, so that a watcher can follow.
    static constexpr int kMenuWait = 30;
    static constexpr int kResultsWait = 60;

    /// This tick's input, played through a script player exactly as a script's would be.
    void eventsForTick(int64_t tick, ScriptPlayer::Mapping map, std::vector<eng::InputEvent>& out);
    /// One line: battles, retries, air strikes, and the taps by button.
    std::string summary() const;

private:
    struct Point {
        double x = 0;
        double y = 0;
    };
    enum class Where { Other, Menu, Achievements, Shop, Battle, Paused, Results };

    struct Field;

    Where where() const;
    void playBattle();
    static bool seeField(eng::Node* battle, Field& field);
    void trackProjectiles(Field& field);
    static double stepScore(const Field& field, Point target);
    static Point bestStep(const Field& field);
    void steerTo(Point captain, Point best, const std::vector<eng::Rect>& buttons);
    void tapButtonTitled(const std::string& title);
    void tap(double x, double y, const std::string& what);
    void liftSteering();
    void command(ScriptCommand::Kind kind, int64_t finger, double x, double y);

    std::vector<ScriptCommand> tickCommands;
    Where last = Where::Other;
    int64_t ticksHere = 0;
    int64_t tick = 0;
    // The steering finger, held down through a run and moved to where the captain should walk.
    bool steering = false;
    Point finger;
    int64_t nextTapFinger = 2;
    std::vector<std::pair<int64_t, Point>> tapsToLift;
    // Projectiles seen last tick, to tell where each is heading.
    std::vector<Point> lastProjectiles;

    int64_t battles = 0;
    std::map<std::string, int64_t> taps;
};

} // namespace app
