/*
 * Plays the game with random input from a seed and checks after each tick that the progress, the
 * save file and the scene still obey their rules. eventsForTick comes before a tick: it waits out
 * a spell in the background, continues the current gesture or picks a new action, records the
 * commands as script text and turns them into input events. checkAfterTick comes after the tick
 * and compares the game with the snapshot of the tick before, so both must be called in step, tick
 * by tick. finish prints the totals and, after a failure, writes a script that replays the run.
 * All choices draw from one generator, so adding, removing or reordering a draw changes what every
 * seed plays.
 */
#include "Monkey.h"

#include "SceneQuery.h"
#include "ScriptPlayer.h"

#include "assets/storage/KeyValueStore.h"
#include "assets/storage/PrefsXml.h"
#include "battle/BattleScene.h"
#include "director/Director.h"
#include "director/View.h"
#include "menus/FirstPage.h"
#include "menus/UpgradePage.h"
#include "scene/Scene.h"
#include "state/DateSave.h"
#include "ui/Button.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace app {

namespace {

namespace fs = std::filesystem;
using Kind = ScriptCommand::Kind;

// The 21 upgrade levels the shop sells; each stays in 1..3 once it is there.
const char* const kLevelKeys[] = {
    "role1_gunType_1",      "role1_gunType_2",  "role1_gunType_3",  "role1_gunType_4",  "role1_gunType_5",
    "role1_gunType_6",      "tool_state_1",     "tool_state_2",     "tool_state_3",     "tool_state_4",
    "tool_state_5",         "survival_state_1", "survival_state_2", "survival_state_3", "survival_state_4",
    "survival_state_5",     "hero_life_state",  "hero_speed_state", "hero_skill_state", "hero_leader_state",
    "hero_coin_value_state"};

// An empty file succeeds with empty bytes: the failure that copying nothing causes is set on
// `buffer`, not on `in`.
bool readAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return !in.bad();
}

// The store's reading of an int entry: an optional sign and digits, within 32 bits.
bool parseStoredInt(const std::string& text, long long& out) {
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand. Reading into a
    // 32-bit int makes "3000000000" fail as out of range, though `out` could hold it.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

// The second number in statm is the resident size in pages: 25600 pages of 4096 bytes make 100 MB.
// Where the file cannot be read the result is 0.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// How much the monkey likes a button: the ones that lead to the battle, the shop, the panels and the
// achievements page, and the ones that spend coins, weigh most. EXIT ends the program, so it is never
// pressed.
double buttonWeight(const eng::Button* button) {
    // The order of the tests matters: EXIT is ruled out first, and a match on the node's name wins
    // over its title. Weights count relative to each other: among PLAY (3), UPGRADE (3) and
    // ACHIEVEMENT (1.5), PLAY is picked with 3 / 7.5, or 40 percent.
    const std::string& name = button->getName();
    const std::string& title = button->getTitleText();
    if (title == "EXIT") return 0;
    if (name == "pauseButton") return 0.6;
    // rfind with position 0 can match at the very start alone, so this tests for a prefix.
    if (name.rfind("rowButtons", 0) == 0) return 3;
    if (name.rfind("tabButtons", 0) == 0) return 1;
    // Every tab switch stacks one more BACK button on the shop page; together they weigh about one.
    if (title == "BACK") return 0.2;
    if (title == "PLAY" || title == "UPGRADE") return 3;
    if (title == "RETRY" || title == "RESUME" || title == "QUIT" || title == "CLOSE") return 2;
    if (title == "ACHIEVEMENT") return 1.5;
    return 1;
}

bool finite(float v) {
    return std::isfinite(v);
}

// Integers, strings and booleans count as finite; arrays and objects are searched to any depth,
// stopping at the first bad number.
bool allFinite(const nlohmann::json& j) {
    if (j.is_number_float()) return std::isfinite(j.get<double>());
    if (j.is_structured())
        for (const auto& item : j)
            if (!allFinite(item)) return false;
    return true;
}

// The first non-finite number anywhere in `j`, as a JSON path; "" when there is none. Paths are built
// only on the way to the culprit: the check runs every tick.
std::string nonFinitePath(const nlohmann::json& j, const std::string& at) {
    if (allFinite(j)) return {};
    // Goes down into the first child that holds a bad number and adds its step to the path. With
    // `at` = "battle", the value {"a": [1, NaN]} gives "battle.a[1]".
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!allFinite(it.value())) return nonFinitePath(it.value(), at + "." + it.key());
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!allFinite(j[i])) return nonFinitePath(j[i], at + "[" + std::to_string(i) + "]");
    }
    // Reached with the bad number itself, so the path is complete.
    return at;
}

std::string nodeLabel(const eng::Node* node) {
    std::string label = node->typeName();
    if (!node->getName().empty()) label += " '" + node->getName() + "'";
    return label;
}

// Inside single quotes the shell treats every character literally except the quote itself, which
// is written by closing the string, adding an escaped quote and opening it again: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// The raw seed is kept for messages and file names, while the generator starts from a mixed value.
// tmpfile may return null, in which case the run goes on without a recording; the file it makes is
// removed when closed.
Monkey::Monkey(uint64_t s, const Options& opts)
    : state(s ^ 0x9E3779B97F4A7C15ull), seed(s), options(opts), replay(std::tmpfile()) {}

Monkey::~Monkey() {
    if (replay) std::fclose(replay);
}

// Reads the recording back through the stream that writes it. C requires a flush or a
// repositioning when a stream turns from writing to reading and a repositioning on the way back,
// so the steps keep this order. The final seek puts the next write at the end again.
std::string Monkey::replayScript() const {
    std::string text;
    if (!replay) return text;
    std::fflush(replay);
    const long end = std::ftell(replay);
    if (end <= 0) return text;
    text.resize(static_cast<std::size_t>(end));
    std::rewind(replay);
    const std::size_t got = std::fread(text.data(), 1, text.size(), replay);
    text.resize(got);
    std::fseek(replay, 0, SEEK_END);
    return text;
}

// splitmix64: a fixed, portable sequence for every seed (the standard distributions are not).
uint64_t Monkey::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits fill a double's precision exactly, so the result lies from 0 up to but not
// including 1. tapButton relies on the missing 1 when it scales the result by a total.
double Monkey::unit() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

// Both ends are included: range(3, 5) takes the remainder by 3, which is 0 to 2, and adds 3. hi
// must not be below lo, since hi = lo - 1 would divide by 0.
int Monkey::range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

// Takes the baselines that later checks compare against: the fields in memory, the bytes of the
// save file and its stamp. It belongs before the first tick; checkAfterTick calls it late if
// nobody has, and changes made up to then become part of the baseline.
void Monkey::start() {
    auto* store = eng::KeyValueStore::getInstance();
    // The second test leaves out a path that opens but is not an ordinary file, such as a
    // directory.
    hadStartingSave = readAll(store->filePath(), startingSave) && fs::is_regular_file(store->filePath());
    DateSave::dumpState(lastSave);
    startSave = lastSave;
    struct stat st {};
    // The stamp joins device, inode, modification time in nanoseconds and size, so a file replaced
    // by a new one of equal length still shows as changed. Without a file the stamp keeps its
    // default value.
    if (::stat(store->filePath().c_str(), &st) == 0)
        startStamp = {true, st.st_dev, st.st_ino,
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      static_cast<int64_t>(st.st_size)};
    lastStamp = startStamp;
    started = true;
}

// A transition is tested first, before any layer is looked at. In a battle an ended run outranks
// the pause flag, so Results is reported even when isPaused is also set. A null or unfamiliar
// layer falls through to None.
Monkey::Context Monkey::context() const {
    auto* director = eng::Director::getInstance();
    if (director->isInTransition()) return Context::Transition;
    eng::Node* layer = screenLayer();
    if (auto* menu = dynamic_cast<FirstPage*>(layer))
        return menu->achievementPage ? Context::Achievements : Context::Menu;
    if (dynamic_cast<UpgradePage*>(layer)) return Context::Shop;
    if (auto* battle = dynamic_cast<BattleScene*>(layer)) {
        if (battle->isRunEnded) return Context::Results;
        return battle->isPaused ? Context::Paused : Context::Battle;
    }
    return Context::None;
}

// Queues the command without its tick, which eventsForTick fills in for the whole batch.
void Monkey::command(ScriptCommand::Kind kind, int64_t finger, double x, double y) {
    ScriptCommand c;
    c.kind = kind;
    c.finger = finger;
    c.x = x;
    c.y = y;
    tickCommands.push_back(c);
    ++events;
}

// For a canvas whose left edge lies at 0 and whose top edge lies at frameHeight.
void Monkey::eventsForTick(int64_t tick, float scale, float frameHeight, std::vector<eng::InputEvent>& out) {
    eventsForTick(tick, ScriptPlayer::Mapping{scale, 0, frameHeight}, out);
}

// The view's canvas rectangle may start away from 0, so its own left and top edges go into the
// mapping.
void Monkey::eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& out) {
    const eng::Rect canvas = view.getCanvasRect();
    eventsForTick(tick, ScriptPlayer::Mapping{view.getScale(), canvas.origin.x, canvas.getMaxY()}, out);
}

void Monkey::eventsForTick(int64_t tick, ScriptPlayer::Mapping map, std::vector<eng::InputEvent>& out) {
    tickCommands.clear();
    // foregroundAt is 0 while the app is in front. It is set to at least one tick ahead, so going
    // to the background and coming back never share a tick.
    if (foregroundAt) {
        // In the background nothing is touched; the app comes back on its tick.
        if (tick >= foregroundAt) {
            command(Kind::Foreground);
            foregroundAt = 0;
        }
    } else if (gesture.active()) {
        continueGesture();
    } else {
        // New actions start with no gesture under way, so the app never goes to the background
        // with a finger of the monkey still down.
        chooseAction(context(), tick);
    }
    // An idle tick leaves no line in the recording.
    if (tickCommands.empty()) return;

    // Played through a script player, so the conversion to device pixels and the grouping of touches
    // into events are exactly those of the replay.
    InputScript script;
    std::string lines;
    for (ScriptCommand& c : tickCommands) {
        c.tick = tick;
        script.commands.push_back(c);
        lines += std::to_string(tick);
        switch (c.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
        case Kind::Cancel: {
            // Indexed by the kind's number, so Down, Move, Up and Cancel must stay the first four
            // enumerators, in this order.
            static const char* const names[] = {"down", "move", "up", "cancel"};
            lines += ' ';
            lines += names[static_cast<int>(c.kind)];
            // The coordinates are whole numbers already, from range or floor, so the casts lose
            // nothing and the replay reads back the same values. A line looks like "300 down 7 120
            // 45".
            lines += ' ' + std::to_string(c.finger) + ' ' + std::to_string(static_cast<int64_t>(c.x)) + ' ' +
                     std::to_string(static_cast<int64_t>(c.y));
            break;
        }
        case Kind::KeyBack:
            lines += " key back";
            break;
        case Kind::Background:
            lines += " background";
            break;
        case Kind::Foreground:
            lines += " foreground";
            break;
        default:
            break;
        }
        lines += '\n';
    }
    if (replay) std::fwrite(lines.data(), 1, lines.size(), replay);
    // The player lives for this statement alone and knows one tick's commands. A Tap or Key, which
    // releases at the next tick, would lose its release here, so the monkey sends each down and up
    // itself.
    ScriptPlayer(std::move(script)).eventsForTick(tick, map, out);
}

void Monkey::chooseAction(Context where, int64_t tick) {
    // How often an idle tick starts something: the battle needs stretches of plain play between
    // gestures, the menus and panels are crossed quickly.
    double act = 0.15;
    if (where == Context::Battle) act = 0.12;
    if (where == Context::Transition || where == Context::None) act = 0.02;
    // With 0.12 here and the 0.55 share below, about one battle tick in fifteen without a gesture
    // starts a one-finger drag.
    if (!chance(act)) return;

    // One number picks the action: each branch takes the part of 0..1 between the previous bound
    // and its own. In battle a button tap covers 0.63 to 0.75, so 12 percent of the actions, and
    // from 0.94 up nothing is done.
    const double r = unit();
    if (where == Context::Battle) {
        if (r < 0.55)
            startDrag(1, where);
        else if (r < 0.63)
            startDrag(chance(0.15) ? range(3, 5) : 2, where);
        else if (r < 0.75) {
            // Without a button that can be tapped, the action becomes a tap at a random point.
            if (!tapButton(where)) randomTap(where);
        } else if (r < 0.88) {
            randomTap(where);
        } else if (r < 0.91) {
            command(Kind::KeyBack);
            ++backKeys;
        } else if (r < 0.94) {
            command(Kind::Background);
            // The app stays in the background for 1 to 40 ticks, during which eventsForTick sends
            // nothing.
            foregroundAt = tick + range(1, 40);
            ++backgrounds;
        }
        return;
    }
    // When no button can be tapped, r is still below 0.80, so the next branch makes a random tap
    // instead.
    if (r < 0.70 && tapButton(where)) return;
    if (r < 0.80) {
        randomTap(where);
    } else if (r < 0.88) {
        startDrag(1, where);
    } else if (r < 0.93) {
        startDrag(chance(0.15) ? range(3, 5) : 2, where);
    } else if (r < 0.97) {
        command(Kind::KeyBack);
        ++backKeys;
    } else {
        command(Kind::Background);
        foregroundAt = tick + range(1, 40);
        ++backgrounds;
    }
}

// Picks a button with a probability in proportion to its weight and starts a tap on it. Returns
// false, with no gesture started, when there is none to press, so that the caller can do something
// else.
bool Monkey::tapButton(Context) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    std::vector<eng::Button*> buttons;
    collectButtons(scene, buttons);
    double total = 0;
    for (eng::Button* b : buttons)
        total += buttonWeight(b);
    // Covers an empty list and a list holding nothing but buttons of weight 0.
    if (total <= 0) return false;
    double pick = unit() * total;
    eng::Button* chosen = nullptr;
    for (eng::Button* b : buttons) {
        // Each weight is taken off until the rest falls below 0. With weights 3, 0, 1 and unit() =
        // 0.8, pick goes 3.2, 0.2, 0.2, -0.8, so the third button is chosen. The weight test keeps
        // a button of weight 0 out in any case.
        pick -= buttonWeight(b);
        if (pick < 0 && buttonWeight(b) > 0) {
            chosen = b;
            break;
        }
    }
    // Rounding in the subtractions could leave nothing chosen, and a chosen button may not be
    // visible on the screen.
    if (!chosen || !shownOnScreen(chosen)) return false;
    eng::Rect box = worldBox(chosen);
    // A point well inside the button, on whole design units.
    double x = std::floor(box.origin.x + box.size.width * (0.2 + 0.6 * unit()));
    double y = std::floor(box.origin.y + box.size.height * (0.2 + 0.6 * unit()));
    // startTap tests this too, but silently; testing here gives the caller its false and keeps
    // buttonTaps from counting a tap that was not made.
    if (forbidden(x, y)) return false;
    startTap(x, y);
    ++buttonTaps;
    return true;
}

void Monkey::randomTap(Context where) {
    double x = 0, y = 0;
    randomPoint(x, y, where);
    startTap(x, y);
    ++taps;
}

// A finger down now, held a few ticks (sometimes sliding off), then lifted.
void Monkey::startTap(double x, double y) {
    if (forbidden(x, y)) return;
    Finger f;
    // Each finger gets a fresh ID, so the recording never brings an old one back.
    f.id = nextFinger++;
    f.x = x;
    f.y = y;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    // Remembered for continueGesture, which would otherwise pull a finger that starts outside onto
    // the canvas with its first move.
    f.offCanvas = x < 0 || y < 0 || x >= visible.width || y >= visible.height;
    // About one tap in ten slides, by up to 30 units a tick on each axis; the others keep whatever
    // speed a new Finger starts with.
    if (chance(0.1)) {
        f.vx = range(-30, 30);
        f.vy = range(-30, 30);
    }
    gesture = Gesture{};
    gesture.fingers.push_back(f);
    // The down goes out in this tick and the count is read from the next one on: 0 lifts the
    // finger at the next tick, 3 at the fourth.
    gesture.ticksLeft = range(0, 3);
    gesture.cancel = chance(0.03);
    command(Kind::Down, f.id, f.x, f.y);
}

// Places all the fingers first and sends their downs afterwards. One forbidden point therefore
// drops the whole drag before any finger has touched the screen.
void Monkey::startDrag(int fingers, Context where) {
    gesture = Gesture{};
    for (int i = 0; i < fingers; ++i) {
        Finger f;
        randomPoint(f.x, f.y, where);
        const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
        f.offCanvas = f.x < 0 || f.y < 0 || f.x >= visible.width || f.y >= visible.height;
        if (forbidden(f.x, f.y)) {
            gesture = Gesture{};
            return;
        }
        f.id = nextFinger++;
        f.vx = range(-25, 25);
        f.vy = range(-25, 25);
        gesture.fingers.push_back(f);
    }
    gesture.ticksLeft = where == Context::Battle ? range(5, 120) : range(2, 30);
    // A tick count at which the first finger lifts while the others go on, compared with ticksLeft
    // in continueGesture. A value of 0 means no early lift, because at 0 all the fingers are
    // lifted together.
    if (fingers > 1 && chance(0.5)) gesture.liftFirstAt = range(0, gesture.ticksLeft);
    gesture.cancel = chance(0.1);
    for (const Finger& f : gesture.fingers)
        command(Kind::Down, f.id, f.x, f.y);
    // The conditional yields the counter itself, so the increment lands on one of the two; drags
    // of three to five fingers count as twoFinger.
    ++(fingers > 1 ? twoFinger : drags);
}

// Advances the gesture by one tick: lift everything when the time is up, otherwise perhaps lift
// the first finger, then move the rest.
void Monkey::continueGesture() {
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const Kind end = gesture.cancel ? Kind::Cancel : Kind::Up;
    // Fingers are lifted where their last move left them. The emptied gesture lets eventsForTick
    // choose a new action from the next tick on.
    if (gesture.ticksLeft <= 0) {
        for (const Finger& f : gesture.fingers)
            command(end, f.id, f.x, f.y);
        gesture = Gesture{};
        return;
    }
    // Compared before the countdown: with ticksLeft 10 and liftFirstAt 4, both fingers move for
    // six ticks and the first lifts on the seventh. The size test leaves at least one finger for
    // the rest of the gesture.
    if (gesture.liftFirstAt == gesture.ticksLeft && gesture.fingers.size() > 1) {
        command(end, gesture.fingers.front().id, gesture.fingers.front().x, gesture.fingers.front().y);
        gesture.fingers.erase(gesture.fingers.begin());
    }
    --gesture.ticksLeft;
    for (Finger& f : gesture.fingers) {
        // A finger at rest sends no moves and makes no draw, so it stays still until it is lifted.
        if (f.vx == 0 && f.vy == 0) continue;
        // Now and then the finger turns; it never leaves the canvas.
        if (chance(0.08)) {
            f.vx = range(-25, 25);
            f.vy = range(-25, 25);
        }
        // A finger stays on the canvas, or near it when it started off it.
        const double margin = f.offCanvas ? kOffCanvas : 0;
        // On a canvas 960 wide the limits are 0 and 959, and an off-canvas finger may go
        // kOffCanvas further on both sides. Rounding down keeps the position whole for the
        // recording.
        f.x = std::clamp(std::floor(f.x + f.vx), -margin, std::floor(double{visible.width}) - 1 + margin);
        f.y = std::clamp(std::floor(f.y + f.vy), -margin, std::floor(double{visible.height}) - 1 + margin);
        command(Kind::Move, f.id, f.x, f.y);
    }
}

// Gives whole design units. The size is held to at least 1, so range(0, w - 1) has a value to
// return even for an empty canvas.
void Monkey::randomPoint(double& x, double& y, Context where) {
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const int w = std::max(1, static_cast<int>(visible.width));
    const int h = std::max(1, static_cast<int>(visible.height));
    // Now and then a point off the canvas, as a finger at the screen's edge or a sloppy driver gives.
    if (chance(0.03)) {
        // The span covers the canvas as well as the strip around it, so a point drawn here may
        // still fall on the canvas.
        x = range(-kOffCanvas, w + kOffCanvas);
        y = range(-kOffCanvas, h + kOffCanvas);
        return;
    }
    x = range(0, w - 1);
    // In a run the captain walks in the lower part of the field; steering starts there most often.
    y = where == Context::Battle && chance(0.7) ? range(0, h / 2) : range(0, h - 1);
}

// A touch that begins on EXIT would end the program, and with it the run.
bool Monkey::forbidden(double x, double y) const {
    // Other screens have nothing to avoid here. With the achievements page open the layer is still
    // the menu, so EXIT stays refused beneath it.
    auto* menu = dynamic_cast<FirstPage*>(screenLayer());
    if (!menu) return false;
    std::vector<eng::Button*> buttons;
    collectButtons(menu, buttons);
    for (eng::Button* b : buttons) {
        if (b->getTitleText() != "EXIT") continue;
        // For a button spanning 100 to 200, points from 96 to 204 are refused, ends included.
        eng::Rect box = worldBox(b);
        // A margin, so that a finger sliding a few units never starts on the button either.
        if (x >= box.origin.x - 4 && x <= box.origin.x + box.size.width + 4 && y >= box.origin.y - 4 &&
            y <= box.origin.y + box.size.height + 4)
            return true;
    }
    return false;
}

// Notes the failure for finish, which takes a non-empty text as the sign of one. The result is
// false in every case, so a check can end with "return fail(...)".
bool Monkey::fail(int64_t tick, const std::string& what) {
    failTick = tick;
    failureText = what;
    return false;
}

// Runs the checks on the state after the tick and returns false at the first one that fails; the
// caller should then stop and call finish.
bool Monkey::checkAfterTick(int64_t tick) {
    if (!started) start();
    nlohmann::json save;
    DateSave::dumpState(save);
    const Context where = context();
    // Must run before lastContext is updated, since it counts arrivals by comparing the two.
    noteScreens(where);
    if (!checkProgress(tick, save)) return false;
    if (!checkSaveFile(tick, save)) return false;
    if (!checkScene(tick)) return false;
    // The snapshot moves on after all the checks have passed, because they compare this tick with
    // the one before.
    lastSave = std::move(save);
    lastContext = where;
    if (tick % kRssInterval == 0) sampleRss(tick);
    return true;
}

// Compares the saved fields with those of the previous tick. A level may rise by one, in the shop,
// and the coins must fall by exactly the price of the raises.
bool Monkey::checkProgress(int64_t tick, const nlohmann::json& save) {
    const bool inShop = dynamic_cast<UpgradePage*>(screenLayer()) != nullptr;
    long long priceOfRaises = 0;
    int raises = 0;
    for (const char* key : kLevelKeys) {
        // A key not in the dump reads as 0, so a level that first appears at 1 counts as a rise
        // from 0, with a price of 0.
        const int before = lastSave.value(key, 0);
        const int after = save.value(key, 0);
        if (after == before) continue;
        const std::string change =
            std::string(key) + " went from " + std::to_string(before) + " to " + std::to_string(after);
        // Refuses falls as well as jumps: 2 to 1 and 1 to 3 both end here.
        if (after != before + 1) return fail(tick, change + ": a level only ever rises by one");
        // A rise from 3 to 4 passes the test above and is caught by this one; a level that begins
        // outside 1..3 is not held to the range.
        if (before >= 1 && before <= 3 && (after < 1 || after > 3))
            return fail(tick, change + ": an upgrade level left 1..3");
        if (!inShop) return fail(tick, change + " outside the shop");
        // Raising 1 to 2 costs 500 and 2 to 3 costs 1000. If both happen in one tick, the money
        // must drop by 1500.
        priceOfRaises += 500LL * before;
        ++raises;
    }
    const long long moneyBefore = lastSave.value("money", 0);
    const long long moneyAfter = save.value("money", 0);
    if (moneyAfter < moneyBefore) {
        if (moneyAfter < 0)
            return fail(tick, "money went from " + std::to_string(moneyBefore) + " to " +
                                  std::to_string(moneyAfter) + ": below 0");
        if (!inShop)
            return fail(tick, "money fell from " + std::to_string(moneyBefore) + " to " +
                                  std::to_string(moneyAfter) + " outside the shop");
    }
    // An exact match, so the price must be the one change to the money in a tick with a raise.
    if (raises > 0 && moneyBefore - moneyAfter != priceOfRaises)
        return fail(tick, std::to_string(raises) + " level(s) bought for " +
                              std::to_string(moneyBefore - moneyAfter) + " coins instead of " +
                              std::to_string(priceOfRaises));
    // Added up after the price has been confirmed, so the summary counts verified purchases.
    if (raises > 0) {
        purchases += raises;
        coinsSpent += priceOfRaises;
    }
    // Counters that only grow: a sum that wrapped past the top of 32 bits shows here as a fall.
    for (const char* key : {"playTime", "starNumber"}) {
        const int before = lastSave.value(key, 0);
        const int after = save.value(key, 0);
        if (after < before)
            return fail(tick, std::string(key) + " went down from " + std::to_string(before) + " to " +
                                  std::to_string(after));
    }
    return true;
}

// After every save the file on disk must parse and hold exactly the fields in memory: every save
// writes all 31 keys, so a missing key is as wrong as a different value.
bool Monkey::checkSaveFile(int64_t tick, const nlohmann::json& save) {
    auto* store = eng::KeyValueStore::getInstance();
    const std::string path = store->filePath();
    // Stays at its default when stat fails, which stands for "no file"; a file that vanishes thus
    // counts as a change.
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        stamp = {true, st.st_dev, st.st_ino,
                 static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<int64_t>(st.st_size)};
    // Compared once per tick, so several writes within one tick add a single save.
    const bool fileChanged = !(stamp == lastStamp);
    if (fileChanged) ++saves;
    // Updated before the early returns below, or the same change would be seen again at the next
    // tick.
    lastStamp = stamp;
    // A write that failed was reported, and memory is ahead of the disk by design until one works.
    if (store->lastWriteFailed()) return true;
    // Reading and parsing the file is skipped unless the file or a field in memory changed in this
    // tick.
    if (!fileChanged && save == lastSave) return true;
    // Until the run writes the file, only the fields that changed are held to it: the file the run
    // began with may hold entries that read as defaults (another kind, beyond 32 bits).
    const bool written = !(stamp == startStamp);
    // A field missing from startSave compares with null and so counts as changed. If a run that
    // has not written the file yet changes only "money", that one key is looked up on disk.
    std::vector<std::string> keys;
    for (auto it = save.begin(); it != save.end(); ++it)
        if (written || it.value() != startSave.value(it.key(), nlohmann::json())) keys.push_back(it.key());
    if (keys.empty()) return true;
    // Some field differs from the start, yet nothing was written: the change would be lost on
    // exit.
    if (!stamp.exists)
        return fail(tick, "\"" + keys.front() + "\" changed in memory, but no save file exists at " + path);

    std::string bytes;
    if (!readAll(path, bytes)) return fail(tick, "the save file " + path + " cannot be read");
    std::vector<eng::PrefsElement> entries;
    std::string error;
    if (!eng::PrefsXml::parse(bytes, entries, error))
        return fail(tick, "the save file " + path + " does not parse: " + error);
    // Points into `entries`, which must not grow or move while this map is in use.
    std::unordered_map<std::string, const eng::PrefsElement*> byName;
    for (const eng::PrefsElement& e : entries)
        if (const std::string* name = e.attribute("name")) byName[*name] = &e; // the last one wins

    for (const std::string& key : keys) {
        const nlohmann::json& field = save[key];
        auto found = byName.find(key);
        if (found == byName.end()) return fail(tick, "the save file lacks \"" + key + "\"");
        const eng::PrefsElement& e = *found->second;
        const std::string* value = e.attribute("value");
        const std::string shown = value ? *value : std::string("(none)");
        // rateGameState is written as a boolean and read back as an integer.
        const bool asBoolean = field.is_boolean() || key == "rateGameState";
        // Booleans need a boolean entry on disk, where "true" in any letter case is true and other
        // text is false. For rateGameState any integer but 0 in memory counts as true.
        if (asBoolean) {
            const bool memory = field.is_boolean() ? field.get<bool>() : field.get<int>() != 0;
            const bool disk = e.tag == "boolean" && value && strcasecmp(value->c_str(), "true") == 0;
            if (e.tag != "boolean" || memory != disk)
                return fail(tick, "the save file holds " + e.tag + " " + key + " = " + shown + ", memory " +
                                      (memory ? "true" : "false"));
            continue;
        }
        long long disk = 0;
        const long long memory = field.get<long long>();
        // parseStoredInt runs after the tag and the null test, so `value` can be followed there;
        // text it refuses counts as a mismatch.
        if (e.tag != "int" || !value || !parseStoredInt(*value, disk) || disk != memory)
            return fail(tick, "the save file holds " + e.tag + " " + key + " = " + shown + ", memory " +
                                  std::to_string(memory));
    }
    return true;
}

// Walks the whole running scene for broken numbers, doubled overlays and runaway growth, then
// looks at the battle's own lists.
bool Monkey::checkScene(int64_t tick) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return true;
    std::size_t nodes = 0;
    // The overlays the design allows once at a time: one achievements page over the menu (CLOSE removes
    // only the page opened last), one pause or results panel over a battle.
    int pages = 0, overlays = 0;
    // An explicit stack in place of recursion, so a very deep tree cannot exhaust the call stack.
    // The scene itself is counted as a node.
    std::vector<const eng::Node*> stack{scene};
    while (!stack.empty()) {
        const eng::Node* node = stack.back();
        stack.pop_back();
        ++nodes;
        // The comparison adds 1 or 0.
        pages += node->getName() == "achievementPage";
        overlays += node->typeName() == "EndUiScene";
        const eng::Vec2 p = node->getPosition();
        const eng::Size s = node->getContentSize();
        const eng::Vec2 a = node->getAnchorPoint();
        if (!finite(p.x) || !finite(p.y) || !finite(node->getScaleX()) || !finite(node->getScaleY()) ||
            !finite(node->getRotation()) || !finite(s.width) || !finite(s.height) || !finite(a.x) ||
            !finite(a.y))
            return fail(tick, "a non-finite position, size, scale or rotation on " + nodeLabel(node));
        for (const eng::Node* child : node->getChildren())
            stack.push_back(child);
    }
    if (pages > 1) return fail(tick, std::to_string(pages) + " achievements pages are open at once");
    if (overlays > 1)
        return fail(tick, std::to_string(overlays) + " pause or results panels lie over the battle");
    // Recorded before the bound is tested, so the summary after a failure shows the size that
    // broke it. The lists below do the same.
    maxSceneNodes = std::max(maxSceneNodes, nodes);
    if (nodes > kMaxSceneNodes)
        return fail(tick, "the scene holds " + std::to_string(nodes) + " nodes (bound " +
                              std::to_string(kMaxSceneNodes) + ")");

    // The remaining checks concern a battle; other screens are done here.
    auto* battle = dynamic_cast<BattleScene*>(screenLayer());
    if (!battle) return true;
    const std::pair<const char*, std::size_t> lists[] = {{"bgList", battle->bgList.size()},
                                                         {"zombieList", battle->zombieList.size()},
                                                         {"squadList", battle->squadList.size()},
                                                         {"survivorList", battle->survivorList.size()},
                                                         {"bulletList", battle->bulletList.size()},
                                                         {"enemyBulletList", battle->enemyBulletList.size()},
                                                         {"effectList", battle->effectList.size()},
                                                         {"boxList", battle->boxList.size()},
                                                         {"coinList", battle->coinList.size()},
                                                         {"toolList", battle->toolList.size()},
                                                         {"helicopterList", battle->helicopterList.size()}};
    for (const auto& [name, size] : lists) {
        maxListSize = std::max(maxListSize, size);
        if (size > kMaxListSize)
            return fail(tick, std::string(name) + " holds " + std::to_string(size) + " objects (bound " +
                                  std::to_string(kMaxListSize) + ")");
    }
    // Every actor's own fields, through the battle's state dump. The dump is by far the costliest
    // check, and a NaN or infinity stays in a field once it is there, so every few ticks suffice.
    if (tick % kFieldCheckInterval != 0) return true;
    nlohmann::json dump;
    dumpBattleState(dump);
    if (!dump.contains("battle")) return true;
    // Starting the path at "battle" makes the message name the field as it stands in the state
    // dump.
    if (auto at = nonFinitePath(dump["battle"], "battle"); !at.empty())
        return fail(tick, "a non-finite number at " + at);
    return true;
}

// Counts ticks per screen and arrivals on a screen. Staying on one adds ticks but no arrival,
// because lastContext still holds the previous tick's screen.
void Monkey::noteScreens(Context where) {
    // Indexed by the Context value, so the names must follow the order of that enum.
    static const char* const names[] = {"none", "transition", "menu",   "achievements",
                                        "shop", "battle",     "paused", "results"};
    ++ticksOn[names[static_cast<int>(where)]];
    if (where == Context::Achievements && lastContext != Context::Achievements) ++achievementPages;
    if (where == Context::Shop && lastContext != Context::Shop) ++shopVisits;
    if (where == Context::Paused && lastContext != Context::Paused) ++pausePanels;
    if (where == Context::Results && lastContext != Context::Results) ++resultsPanels;
    // Counted on arrival: a new battle may well reuse the freed memory of the last one.
    auto inRun = [](Context c) {
        return c == Context::Battle || c == Context::Paused || c == Context::Results;
    };
    // Battle, pause and results count as one run: pausing and resuming adds nothing, while coming
    // in from the menu or a transition adds a battle.
    if (inRun(where) && !inRun(lastContext)) ++battles;
}

// Samples carry no tick: summary works it out from their position, which holds as long as each
// interval adds exactly one.
void Monkey::sampleRss(int64_t) {
    rssMb.push_back(residentMb());
}

std::string Monkey::summary(int64_t ticksRun) const {
    std::ostringstream out;
    out << "monkey: seed " << seed << ": " << ticksRun << " ticks, " << events << " events (" << buttonTaps
        << " button taps, " << taps << " taps, " << drags << " drags, " << twoFinger << " multi-finger, "
        << backKeys << " back keys, " << backgrounds << " backgrounds); ticks on";
    for (const auto& [name, count] : ticksOn)
        out << " " << name << " " << count;
    out << "; " << battles << " battles, " << pausePanels << " pause panels, " << resultsPanels
        << " results panels, " << achievementPages << " achievement pages, " << shopVisits << " shop visits, "
        << purchases << " purchases for " << coinsSpent << " coins, " << saves << " saves; largest list "
        << maxListSize << ", largest scene " << maxSceneNodes << " nodes";
    if (!rssMb.empty()) {
        char buf[128];
        // With three samples, the first is labelled kRssInterval and the last three times that.
        std::snprintf(buf, sizeof buf,
                      "; resident memory %.1f MB at tick %lld, %.1f MB at tick %lld, peak %.1f MB",
                      rssMb.front(), static_cast<long long>(kRssInterval), rssMb.back(),
                      static_cast<long long>(kRssInterval * static_cast<int64_t>(rssMb.size())),
                      *std::max_element(rssMb.begin(), rssMb.end()));
        out << buf;
    }
    return out.str();
}

// Repeats the device size and, if one was set, the clock of this run, since the recorded commands
// are meant to be played under the same conditions.
std::string Monkey::replayCommandLine(int64_t frames) const {
    std::ostringstream cmd;
    cmd << "squadrun --headless --frames " << frames << " --device " << options.deviceWidth << "x"
        << options.deviceHeight;
    if (options.clock) cmd << " --clock " << *options.clock;
    return cmd.str();
}

// Returns the exit status: 0 for a run without a failure, 3 for one with, even if the replay file
// could not be written.
int Monkey::finish(int64_t ticksRun) {
    std::cout << summary(ticksRun) << "\n";
    if (!rssMb.empty()) {
        std::cout << "monkey: resident MB every " << kRssInterval << " ticks:";
        char buf[32];
        for (double mb : rssMb) {
            std::snprintf(buf, sizeof buf, " %.1f", mb);
            std::cout << buf;
        }
        std::cout << "\n";
    }
    if (failureText.empty()) {
        std::cout << "monkey: 0 invariant failures\n";
        return 0;
    }

    // The replay: the commands up to the failing tick, the state and scene dumped there, and the save
    // the run began with beside it.
    const std::string base = "monkey-" + std::to_string(seed);
    // Absolute paths, so the command in the script's header works from any folder.
    const std::string scriptPath = fs::absolute(base + "-replay.txt").string();
    const std::string savePath = fs::absolute(base + "-save.xml").string();
    std::ostringstream text;
    // Lines beginning with '#' are comments to the script parser, so the cause and the command can
    // stand in the replay itself.
    text << "# monkey seed " << seed << ", failed at tick " << failTick << ": " << failureText << "\n";
    text << "# replay: mkdir -p DIR";
    // Without a starting save the replay begins in a new folder, as the run did.
    if (hadStartingSave) text << " && cp " << shellQuote(savePath) << " DIR/squadrun.xml";
    // The failing tick is passed as the number of frames, so the replay ends where the run failed.
    text << " && " << replayCommandLine(failTick) << " --save-dir DIR --input " << shellQuote(scriptPath)
         << "\n";
    text << replayScript();
    // The dumps come after the recorded commands and carry the failing tick, which keeps the ticks
    // from decreasing. They are written at the end of that tick, when the broken state can be
    // seen.
    text << failTick << " dump-state " << base << "-state.json\n";
    text << failTick << " dump-scene " << base << "-scene.json\n";
    bool written = false;
    {
        std::ofstream file(scriptPath, std::ios::binary | std::ios::trunc);
        file << text.str();
        written = static_cast<bool>(file);
    }
    // The bytes read in start, not the present file, which the run may have rewritten since.
    if (hadStartingSave) std::ofstream(savePath, std::ios::binary | std::ios::trunc) << startingSave;
    std::cerr << "squadrun: monkey seed " << seed << ": invariant failed at tick " << failTick << ": "
              << failureText << "\n";
    if (written)
        std::cerr << "squadrun: the replay is " << scriptPath
                  << (hadStartingSave ? " (starting save " + savePath + ")" : std::string()) << "\n";
    else
        std::cerr << "squadrun: cannot write the replay " << scriptPath << "\n";
    return 3;
}

} // namespace app
