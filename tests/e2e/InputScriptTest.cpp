/*
 * Checks scripted input in its two stages. parseInputScript turns text into a list of commands, or
 * into an error that names the file and the line. ScriptPlayer then turns those commands into the
 * input events and output requests of one tick at a time. The player tests build their player
 * through playerFor() and ask for ticks in rising order, because a tap or a key press leaves its
 * release for the tick that follows. Each list of events they check starts out empty, so it shows
 * a single tick.
 */
#include "InputScript.h"
#include "ScriptPlayer.h"

#include <gtest/gtest.h>

using app::parseInputScript;
using app::ScriptCommand;
using EventKind = eng::InputEvent::Kind;

namespace {

struct BadScript {
    // A std::string and not a character pointer, because one row contains a NUL byte, at which a
    // pointer's text would end. That row gives its length: nine characters and the NUL make 10.
    std::string text;
    const char* error; // the full message, FILE:LINE included
};

// PrintToString quotes the text and escapes line breaks and the NUL byte, so a script of several
// lines stays readable in the report of a failed case.
void PrintTo(const BadScript& script, std::ostream* os) {
    *os << testing::PrintToString(script.text);
}

class InputScriptErrors : public testing::TestWithParam<BadScript> {};

// The text comes from memory, and "s.txt" is just the label that the messages must repeat. The
// parser also follows which fingers and keys are down, so a second up of finger 3 is refused here,
// with its line, before anything is played. Numbers are checked against their type: 2147483648 is
// one more than the largest 32-bit int and is refused as a finger ID.
TEST_P(InputScriptErrors, NamesFileAndLine) {
    auto result = parseInputScript(GetParam().text, "s.txt");
    EXPECT_FALSE(result.script);
    // Compares the full message, so a change of wording has to be made in the table as well.
    EXPECT_EQ(result.error, GetParam().error);
}

// Line numbers count comments and blank lines.
INSTANTIATE_TEST_SUITE_P(
    Table, InputScriptErrors,
    testing::Values(
        BadScript{"# c\n\n3 tap 1 2\nx tap 1 2\n", "s.txt:4: expected a whole tick number, got 'x'"},
        BadScript{"0 tap 1 2", "s.txt:1: ticks count from 1, got 0"},
        BadScript{"-1 tap 1 2", "s.txt:1: expected a whole tick number, got '-1'"},
        BadScript{"99999999999999999999 tap 1 2",
                  "s.txt:1: expected a whole tick number, got '99999999999999999999'"},
        BadScript{"5 tap 1 2\n4 tap 1 2", "s.txt:2: tick 4 comes after tick 5: ticks must not decrease"},
        BadScript{"5", "s.txt:1: expected TICK COMMAND ARGS, got only '5'"},
        BadScript{"1 jump", "s.txt:1: unknown command 'jump' (expected down, move, up, cancel, tap, key, "
                            "keydown, keyup, stick, background, foreground, dump-scene, dump-state or "
                            "screenshot)"},
        BadScript{"1 keydown back", "s.txt:1: unknown key 'back' (expected left, right, up, down, enter, "
                                    "space, tab, pad-a or pad-y)"},
        BadScript{"1 keyup left", "s.txt:1: keyup of a key that is not down"},
        BadScript{"1 keydown left\n2 keydown left", "s.txt:2: keydown of a key that is already down"},
        BadScript{"1 stick 0 1.5", "s.txt:1: expected a stick position from -1 to 1, got '1.5'"},
        BadScript{"1 down 1 2", "s.txt:1: expected 'down ID X Y', got 2 arguments"},
        BadScript{"1 tap 1 2 3", "s.txt:1: expected 'tap X Y', got 3 arguments"},
        BadScript{"1 background now", "s.txt:1: expected 'background', got 1 argument"},
        BadScript{"1 dump-state", "s.txt:1: expected 'dump-state FILE', got 0 arguments"},
        BadScript{"1 down a 1 2", "s.txt:1: expected a whole finger ID, got 'a'"},
        BadScript{"1 down -1 1 2", "s.txt:1: expected a whole finger ID, got '-1'"},
        BadScript{"1 down 2147483648 1 2",
                  "s.txt:1: finger ID '2147483648' is out of range (0 to 2147483647)"},
        BadScript{"1 tap 1,5 2", "s.txt:1: expected a decimal coordinate, got '1,5'"},
        BadScript{"1 tap nan 2", "s.txt:1: expected a decimal coordinate, got 'nan'"},
        BadScript{"1 tap inf 2", "s.txt:1: expected a decimal coordinate, got 'inf'"},
        BadScript{"1 tap 1. 2", "s.txt:1: expected a decimal coordinate, got '1.'"},
        BadScript{"1 tap .5 2", "s.txt:1: expected a decimal coordinate, got '.5'"},
        BadScript{"1 tap 1e999 2", "s.txt:1: expected a decimal coordinate, got '1e999'"},
        BadScript{"1 tap 2000000 2", "s.txt:1: coordinate '2000000' is out of range"},
        BadScript{"1 key home", "s.txt:1: unknown key 'home' (expected back, pad-start, left, right, up, "
                                "down, enter, space, tab, pad-a or pad-y)"},
        BadScript{"1 move 3 1 2", "s.txt:1: move of finger 3, which is not down"},
        BadScript{"1 down 3 1 2\n2 up 3 1 2\n3 up 3 1 2", "s.txt:3: up of finger 3, which is not down"},
        BadScript{"1 cancel 0 1 2", "s.txt:1: cancel of finger 0, which is not down"},
        BadScript{"1 down 3 1 2\n1 down 3 5 5", "s.txt:2: down of finger 3, which is already down"},
        BadScript{"1 down 3 1 2\n2 cancel 3 1 2\n3 move 3 1 2",
                  "s.txt:3: move of finger 3, which is not down"},
        BadScript{std::string("1 tap 1 2\0", 10), "s.txt:1: a NUL byte in the line"}));

TEST(InputScript, AcceptsCommentsBlanksCrlfAndEveryCommand) {
    // Fifteen lines, of which the first three hold no command, so command i stands on line i + 4.
    // The last line has no line break and must still be read.
    auto result = parseInputScript("# start\r\n"
                                   "\n"
                                   "   \t\n"
                                   "1 down 0 10 20.5 # finger 0\n"
                                   "1 down 7 -3 0.25\r\n"
                                   "2 move 0 11 21\n"
                                   "2 up 0 11 21\n"
                                   "2 cancel 7 1e-05 0\n"
                                   "3 tap 320 910.4\n"
                                   "3 key back\n"
                                   "4 background\n"
                                   "9 foreground\n"
                                   "9 dump-scene out/scene.json\n"
                                   "9 dump-state state.json\n"
                                   "9 screenshot shot.png",
                                   "s.txt");
    // Stops the test when there is no script, since the next line reads through the optional.
    ASSERT_TRUE(result.script) << result.error;
    const auto& c = result.script->commands;
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Down);
    EXPECT_EQ(c[0].line, 4);
    EXPECT_EQ(c[0].finger, 0);
    EXPECT_DOUBLE_EQ(c[0].y, 20.5);
    // A coordinate may be negative: points outside the screen are accepted as long as they are
    // within the range limit.
    EXPECT_DOUBLE_EQ(c[1].x, -3);
    // An exponent is allowed in a coordinate. The table above refuses 1e999 because no double can
    // hold it.
    EXPECT_DOUBLE_EQ(c[4].x, 1e-05);
    EXPECT_EQ(c[5].kind, ScriptCommand::Kind::Tap);
    EXPECT_DOUBLE_EQ(c[5].y, 910.4);
    EXPECT_EQ(c[6].kind, ScriptCommand::Kind::KeyBack);
    EXPECT_EQ(c[8].tick, 9);
    EXPECT_EQ(c[9].file, "out/scene.json");
    EXPECT_EQ(c[11].kind, ScriptCommand::Kind::Screenshot);
    EXPECT_EQ(c[11].line, 15);
}

TEST(InputScript, EmptyScriptIsValid) {
    auto result = parseInputScript("", "s.txt");
    // An empty text still yields a script, one without commands. A missing script is what marks an
    // error.
    ASSERT_TRUE(result.script);
    EXPECT_TRUE(result.script->commands.empty());
}

app::ScriptPlayer playerFor(const char* text) {
    auto result = parseInputScript(text, "s.txt");
    // An ASSERT cannot be used in a function that returns a value. For a text that does not parse,
    // this marks the test as failed and the next line falls back to an empty script instead of
    // reading an empty optional.
    EXPECT_TRUE(result.script) << result.error;
    return app::ScriptPlayer(result.script ? *result.script : app::InputScript{});
}

// `key` presses now and releases at the next tick; keydown and keyup hold; pad-start is the back key.
TEST(ScriptPlayer, PlaysKeysAndTheStick) {
    auto player = playerFor("1 key space\n"
                            "1 keydown left\n"
                            "2 stick 0.5 -1\n"
                            "3 keyup left\n"
                            "3 key pad-start\n");
    // Writes the events of one tick as text, so that their order is compared along with their
    // content. Touch events add nothing to the text.
    auto describe = [](const std::vector<eng::InputEvent>& events) {
        std::string s;
        for (const auto& e : events) {
            if (e.kind == EventKind::KeyPressed) s += "press " + std::to_string(int(e.key)) + ";";
            if (e.kind == EventKind::KeyReleased) s += "release " + std::to_string(int(e.key)) + ";";
            if (e.kind == EventKind::KeyBack) s += "back;";
            // std::to_string prints six decimals, which is why 0.5 is expected below as 0.500000.
            if (e.kind == EventKind::Stick)
                s += "stick " + std::to_string(e.stickX) + " " + std::to_string(e.stickY) + ";";
        }
        return s;
    };
    std::vector<std::string> got;
    for (int tick = 1; tick <= 3; ++tick) {
        // A new list for each tick keeps the events of earlier ticks out of the description.
        std::vector<eng::InputEvent> events;
        player.eventsForTick(tick, 1.0f, 960.0f, events);
        got.push_back(describe(events));
    }
    const int space = int(eng::InputKey::Space), left = int(eng::InputKey::Left);
    // The space key goes down in tick 1 and its release leads tick 2, ahead of the stick. The left
    // key was pressed with keydown, so it stays down through tick 2 until its own keyup. In tick 3
    // pad-start gives a back event and no key press.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "press " + std::to_string(space) + ";press " + std::to_string(left) + ";",
                       "release " + std::to_string(space) + ";stick 0.500000 -1.000000;",
                       "release " + std::to_string(left) + ";back;"}));
}

// Consecutive touches of one kind in one tick share an event; anything else starts a new one.
TEST(ScriptPlayer, GroupsConsecutiveTouchesOfOneKind) {
    auto player = playerFor("1 down 1 0 0\n"
                            "1 down 2 10 10\n"
                            "1 move 1 5 5\n"
                            "1 down 3 20 20\n"
                            "1 key back\n"
                            "1 up 1 5 5\n"
                            "1 up 2 0 0\n"
                            "2 up 3 0 0\n");
    std::vector<eng::InputEvent> events;
    player.eventsForTick(1, 1.0f, 960.0f, events);
    // Seven commands make five events. Fingers 1 and 2 go down together, but the move in between
    // keeps finger 3 from joining them, because merging it would change the order the game sees.
    // The back key separates the downs from the two ups in the same way.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, EventKind::TouchesBegan);
    EXPECT_EQ(events[0].touches.size(), 2u);
    EXPECT_EQ(events[1].kind, EventKind::TouchesMoved);
    EXPECT_EQ(events[2].kind, EventKind::TouchesBegan);
    EXPECT_EQ(events[3].kind, EventKind::KeyBack);
    EXPECT_EQ(events[4].kind, EventKind::TouchesEnded);
    EXPECT_EQ(events[4].touches.size(), 2u);
    events.clear();
    player.eventsForTick(2, 1.0f, 960.0f, events);
    ASSERT_EQ(events.size(), 1u);
    // Finger 3 went down in tick 1 and keeps its ID until it lifts here.
    EXPECT_EQ(events[0].touches[0].id, 3);
}

// device_x = x * scale, device_y = frameHeight - y * scale (pixels have y down).
TEST(ScriptPlayer, MapsDesignUnitsToDevicePixels) {
    auto player = playerFor("1 down 4 100 200.5\n");
    std::vector<eng::InputEvent> events;
    // The scale is that of a device 720 pixels wide for 640 design units. So x is 100 * 1.125 =
    // 112.5, and y is 1280 - 225.5625 = 1054.4375, measured from the top.
    player.eventsForTick(1, 1.125f, 1280.0f, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].touches[0].x, 112.5f);
    EXPECT_FLOAT_EQ(events[0].touches[0].y, 1280.0f - 200.5f * 1.125f);
}

// A tap is a new finger down now and up at the same point first thing next tick, where it joins the
// script's own ups of that tick.
TEST(ScriptPlayer, TapLiftsAtTheNextTick) {
    auto player = playerFor("1 down 0 1 1\n"
                            "2 tap 50 60\n"
                            "2 tap 70 80\n"
                            "3 up 0 1 1\n");
    std::vector<eng::InputEvent> events;
    // Played just to put finger 0 down; its event is thrown away before the tick under test.
    player.eventsForTick(1, 1.0f, 960.0f, events);
    events.clear();
    player.eventsForTick(2, 1.0f, 960.0f, events);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].touches.size(), 2u);
    // A tap has no finger ID in the script, so the IDs the player chose are read from the event
    // and compared with those of the next tick.
    const auto tapA = events[0].touches[0].id;
    const auto tapB = events[0].touches[1].id;
    EXPECT_NE(tapA, tapB);
    // A tap must not take the ID of a finger the script is holding, or lifting the tap would lift
    // that finger too.
    EXPECT_NE(tapA, 0);
    events.clear();
    player.eventsForTick(3, 1.0f, 960.0f, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::TouchesEnded);
    // Both taps and the script's own up share one event. The taps come first, in the order they
    // were made, and finger 0 is last.
    ASSERT_EQ(events[0].touches.size(), 3u);
    EXPECT_EQ(events[0].touches[0].id, tapA);
    EXPECT_FLOAT_EQ(events[0].touches[0].x, 50.0f);
    // The point is the one where the tap went down: 960 - 60 = 900 at a scale of 1.
    EXPECT_FLOAT_EQ(events[0].touches[0].y, 900.0f);
    EXPECT_EQ(events[0].touches[2].id, 0);
}

TEST(ScriptPlayer, OutputsBelongToTheirTick) {
    auto player = playerFor("2 dump-scene a.json\n"
                            "2 screenshot b.png\n"
                            "3 dump-state c.json\n");
    // Asked before any tick is played, so the answer has to come from the script as a whole and
    // not from the current tick.
    EXPECT_TRUE(player.wantsScreenshot());
    std::vector<eng::InputEvent> events;
    std::vector<app::OutputRequest> outputs;
    player.eventsForTick(1, 1.0f, 960.0f, events);
    // Events are taken before outputs in each tick. Tick 1 has no output command, and the requests
    // of tick 2 must not show up early.
    player.outputsForTick(1, outputs);
    EXPECT_TRUE(outputs.empty());
    player.eventsForTick(2, 1.0f, 960.0f, events);
    player.outputsForTick(2, outputs);
    // The request for tick 3 must not be among these, and the two that are keep the order of the
    // script.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].kind, app::OutputRequest::Kind::Scene);
    EXPECT_EQ(outputs[1].path, "b.png");
    // Output commands create no input, so the game sees nothing of them.
    EXPECT_TRUE(events.empty());
}

} // namespace
