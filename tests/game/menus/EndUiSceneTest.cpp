/*
 * Drives the results and pause overlay of a run frame by frame and checks its counting rows, its
 * two layouts and the clearing of the global pointer when it is freed. The fixture launches the
 * game, then openResults builds an overlay, writes its targets and hangs it on the running scene.
 * From there each tick moves shownTotals towards targetTotals, one row after another.
 * completionFrames turns that movement into one frame number per row, which the counting tests
 * compare with step sums worked out by hand. Targets go in before the first tick, so frame 1 is
 * already a counting step.
 */
#include "support/GameFixture.h"

#include "menus/EndUiScene.h"
#include "scene/Sprite.h"

#include <array>

namespace {

using menutest::GameFixture;

class EndUi : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        launch();
    }

    // A results overlay over the running screen with these targets, written right after the build and
    // before the first frame, as the battle does.
    EndUiScene* openResults(const std::array<int32_t, 6>& targets) {
        EndUiScene* overlay = EndUiScene::create();
        overlay->initEndUiScene();
        overlay->targetTotals = targets;
        // The scene's reference keeps the overlay alive across ticks; removing it from its parent
        // gives that up.
        scene()->addChild(overlay, 10);
        return overlay;
    }

    // Frames until every row shows its target, and the frame in which each row completed.
    std::array<int, 6> completionFrames(EndUiScene* overlay, int limit = 400) {
        std::array<int, 6> done{};
        // A row that misses its target within the limit keeps -1, which cannot match an expected
        // frame number.
        done.fill(-1);
        for (int frame = 1; frame <= limit; ++frame) {
            tick();
            // Only the first match is recorded, counted from 1. A row with target 0 therefore
            // reports frame 1, even if rows before it are still counting.
            for (size_t i = 0; i < 6; ++i)
                if (done[i] < 0 && overlay->shownTotals[i] == overlay->targetTotals[i]) done[i] = frame;
            // Checked after the recording loop, so the frame that completes the last row is still
            // noted.
            if (overlay->shownTotals == overlay->targetTotals) break;
        }
        return done;
    }
};

TEST_F(EndUi, RowTakesTheFramesItsStepsGive) {
    struct Case {
        size_t row;
        int32_t target;
        int frames;
    };
    // A step of 60 needs more than 60 left to go: 61 takes it, while exactly 60 falls through to
    // steps of 11 and 1. Rows before the tested one have target 0 and cost no frames, so row 3
    // also needs 26 frames for 1000.
    const Case cases[] = {
        {0, 1000, 26}, // 16 steps of 60 to 960, three of 11 to 993, seven of 1
        {0, 61, 2},    // 60, 1
        {0, 60, 10},   // five steps of 11 to 55, five of 1
        {0, 12, 2},    // 11, 1
        {3, 1000, 26}, // the destroyed-zombies row still steps by 60
        {4, 14, 4},    // 11, then three 1s
        {5, 3, 3},     // three 1s
        {4, 61, 11},   // survivor rows have no step of 60: five 11s to 55, six 1s
        {0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " target " << c.target);
        std::array<int32_t, 6> targets{};
        targets[c.row] = c.target;
        EndUiScene* overlay = openResults(targets);
        const auto done = completionFrames(overlay);
        EXPECT_EQ(done[c.row], c.frames);
        EXPECT_EQ(overlay->shownTotals[c.row], c.target); // never overshoots
        EXPECT_EQ(overlay->valueLabels[c.row]->getString(), std::to_string(c.target));
        // Each case starts with its own overlay, so the finished one leaves the scene first.
        overlay->removeFromParent();
    }
}

TEST_F(EndUi, RowsFillOneAfterAnotherGoldFirst) {
    EndUiScene* overlay = openResults({1000, 61, 60, 12, 14, 3});
    std::array<std::array<int32_t, 6>, 3> seen{};
    for (int frame = 1; frame <= 26; ++frame) {
        tick();
        if (frame == 1) seen[0] = overlay->shownTotals;
        if (frame == 25) seen[1] = overlay->shownTotals;
        if (frame == 26) seen[2] = overlay->shownTotals;
    }
    EXPECT_EQ(seen[0], (std::array<int32_t, 6>{60, 0, 0, 0, 0, 0}));
    EXPECT_EQ(seen[1], (std::array<int32_t, 6>{999, 0, 0, 0, 0, 0})); // experience waits while gold counts
    // Experience makes its first step in the frame in which gold reaches its target.
    EXPECT_EQ(seen[2], (std::array<int32_t, 6>{1000, 60, 0, 0, 0, 0}));
    EXPECT_EQ(overlay->valueLabels[1]->getString(), "60");

    // Zeroing the shown totals replays the whole count on the same overlay, with the targets
    // unchanged.
    overlay->shownTotals = {};
    const auto done = completionFrames(overlay);
    // A row starts in the frame its predecessor finishes, so each ends at the previous end plus
    // its own steps minus 1. For 60 after 61 that is 27 + 10 - 1 = 36, and for 12 next it is 36 +
    // 2 - 1 = 37.
    EXPECT_EQ(done, (std::array<int, 6>{26, 27, 36, 37, 40, 42}));
}

TEST_F(EndUi, ZeroTargetsReadZeroAfterTheFirstFrame) {
    EndUiScene* overlay = openResults({0, 0, 0, 0, 0, 0});
    for (eng::Label* value : overlay->valueLabels)
        EXPECT_EQ(value->getString(), "00");
    tick();
    for (eng::Label* value : overlay->valueLabels)
        EXPECT_EQ(value->getString(), "0");
}

TEST_F(EndUi, ResultsPanelHasItsRowsAndButtonsInPlace) {
    EndUiScene* overlay = openResults({});
    ASSERT_NE(overlay->overlayPanel, nullptr);
    const eng::Size p = overlay->overlayPanel->getContentSize();
    EXPECT_GT(p.width, 0);
    EXPECT_EQ(overlay->overlayPanel->getPosition(), eng::Vec2(320, 480));
    const std::array<const char*, 6> titles = {
        "GOLD COLLECTED         +", "XP COLLECTED            +", "RUN DISTANCE", "ZOMBIES DESTROYED",
        "SURVIVOR FREED",           "SURVIVOR GATHERED"};
    // Row centres in sixths of the panel height, top row first because y grows upwards: a panel
    // 600 high would put them at 550, 450 and so on down to 50.
    const std::array<float, 6> sixths = {5.5f, 4.5f, 3.5f, 2.5f, 1.5f, 0.5f};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        eng::Label* title = overlay->titleLabels[i];
        eng::Label* value = overlay->valueLabels[i];
        EXPECT_EQ(title->getString(), titles[i]);
        EXPECT_EQ(title->getName(), "titleLabels[" + std::to_string(i) + "]");
        EXPECT_EQ(value->getName(), "valueLabels[" + std::to_string(i) + "]");
        EXPECT_EQ(title->getParent(), overlay->overlayPanel);
        EXPECT_FLOAT_EQ(title->getPositionY(), p.height / 6.0f * sixths[i]);
        EXPECT_FLOAT_EQ(value->getPositionX(), p.width * 0.8f);
        EXPECT_EQ(value->getTextColor(), title->getTextColor());
        EXPECT_EQ(title->getAnchorPoint(), eng::Vec2(0, 0.5f));
    }
    EXPECT_EQ(overlay->retryButton->getTitleText(), "RETRY");
    EXPECT_EQ(overlay->upgradeButton->getTitleText(), "UPGRADE");
    EXPECT_FLOAT_EQ(overlay->upgradeButton->getPositionX() - overlay->retryButton->getPositionX(), 300.0f);
    EXPECT_FLOAT_EQ(overlay->retryButton->getPositionY(), -p.height * 0.1f);
    EXPECT_EQ(overlay->quitButton, nullptr);
    EXPECT_EQ(overlay->resumeButton, nullptr);
}

TEST_F(EndUi, PauseModeIsStaticAndHasNoLabels) {
    EndUiScene* overlay = EndUiScene::create();
    overlay->addPasueUi();
    // Non-zero targets make the check meaningful: with zeros, the totals would stay at 0 even if
    // pause mode did count.
    overlay->targetTotals = {5, 5, 5, 5, 5, 5};
    scene()->addChild(overlay, 10);
    tick(10);
    EXPECT_EQ(overlay->shownTotals, (std::array<int32_t, 6>{}));
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(overlay->titleLabels[i], nullptr);
        EXPECT_EQ(overlay->valueLabels[i], nullptr);
    }
    EXPECT_EQ(overlay->resumeButton->getTitleText(), "RESUME");
    EXPECT_EQ(overlay->quitButton->getTitleText(), "QUIT");
    EXPECT_EQ(overlay->retryButton, nullptr);
    EXPECT_EQ(overlay->overlayPanel->getImageName(), "pasue_bg.png");
    EXPECT_EQ(node("resumeButton"), overlay->resumeButton);
    EXPECT_EQ(node("quitButton"), overlay->quitButton);
}

TEST_F(EndUi, FreedOverlayClearsTheGlobalThatNamesIt) {
    EndUiScene* overlay = openResults({1, 2, 3, 4, 5, 6});
    endUi = overlay;
    EndUiScene* other = EndUiScene::create();
    // This overlay has no parent, so the extra reference is what carries it through the tick
    // below.
    other->retain();
    overlay->removeFromParent();
    tick(); // the pool frees the removed overlay at the end of the tick
    EXPECT_EQ(endUi, nullptr);
    endUi = other;
    // The tick has already drained the pool, so this drops the last reference and the global is
    // cleared within the call, without another tick.
    other->release(); // freeing one the global names clears it too
    EXPECT_EQ(endUi, nullptr);
}

} // namespace
