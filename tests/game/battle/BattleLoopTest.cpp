#include "support/BattleFixture.h"

#include <gtest/gtest-spi.h>

#include <cmath>

// The captain fires every 12 frames, six shots, reloads 30 frames while his counter stands still, and
// fires next at counter 84, which is battle frame 114.
TEST_F(BattleRun, CaptainFiresOnHisCadence) {
    start();
    std::vector<int> shots;
    int lastBullets = myHero->bulletsLeft;
    for (int frame = 1; frame <= 130; ++frame) {
        tick();
        ASSERT_EQ(battle->frameCounter, frame);
        nlohmann::json hero = dump()["hero"];
        if (hero["bulletsLeft"].get<int>() < lastBullets) shots.push_back(frame);
        lastBullets = hero["bulletsLeft"];
        if (frame == 72) {
            EXPECT_EQ(hero["reloadCountdown"], 30);
        }
        if (frame == 101) {
            EXPECT_EQ(hero["bulletsLeft"], 0);
        }
        if (frame == 102) {
            EXPECT_EQ(hero["bulletsLeft"], 6);
        }
    }
    EXPECT_EQ(shots, (std::vector<int>{12, 24, 36, 48, 60, 72, 114, 126}));
    EXPECT_EQ(battle->heroFireCounter, 100);
    // Each shot: one bullet_1 of damage 5 straight up from 50 above the captain, and a sound.
    EXPECT_EQ(eng::AudioEngine::getInstance()->effectCounts().at("sound/gun_1.mp3"), 8);
}

TEST_F(BattleRun, CaptainBulletLeavesFromAboveHim) {
    start();
    runToFrame(12);
    nlohmann::json bullets = dump()["bulletList"];
    const nlohmann::json* captainShot = nullptr;
    for (const auto& b : bullets)
        if (b["image"] == "bullet_1.png") captainShot = &b;
    ASSERT_NE(captainShot, nullptr);
    // Created at (320, 619) and moved once in the same frame by the bullet pass.
    EXPECT_EQ((*captainShot)["startX"], 320);
    EXPECT_EQ((*captainShot)["startY"], 619);
    EXPECT_EQ((*captainShot)["x"], 320.0);
    EXPECT_EQ((*captainShot)["y"], 627.0);
    EXPECT_EQ((*captainShot)["rotation"], -90.0);
    EXPECT_EQ((*captainShot)["damage"], 5.0);
    EXPECT_EQ((*captainShot)["bulletScale"], 0.5);
}

// The helicopter climbs from (300, 0) to y 200, sweeps between 160 and W - 160, fires a magazine of 3
// and then magazines of 5 with 60-frame reloads; the 31st shot (shotsLeft 30 -> -1) sends it down, and it
// is removed once below -100.
TEST_F(BattleRun, HelicopterFliesFiresAndLeaves) {
    start();
    const float W = battle->visibleSize.width;
    std::vector<int> shots;
    int leavingFrame = 0;
    int removedFrame = 0;
    int lastShots = 30;
    float minX = 1e9f, maxX = -1e9f;
    for (int frame = 1; frame <= 800 && removedFrame == 0; ++frame) {
        tick();
        nlohmann::json heli = dump()["helicopterList"];
        if (heli.empty()) {
            removedFrame = frame;
            break;
        }
        const nlohmann::json& h = heli[0];
        float x = h["x"], y = h["y"];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        if (frame <= 40) {
            EXPECT_EQ(y, 5.0f * static_cast<float>(frame)) << frame;
        }
        if (frame == 29) {
            EXPECT_EQ(h["velocityX"], 5.0) << "turns at the left line";
        }
        if (h["shotsLeft"].get<int>() < lastShots) shots.push_back(frame);
        lastShots = h["shotsLeft"];
        if (leavingFrame == 0 && h["velocityY"].get<float>() < 0) {
            leavingFrame = frame;
            EXPECT_EQ(h["shotsLeft"], -1);
        }
        if (leavingFrame == 0 && frame > 40) {
            EXPECT_EQ(y, 200.0f) << frame;
        }
        if (leavingFrame != 0) {
            EXPECT_EQ(y, 200.0f - 5.0f * static_cast<float>(frame - leavingFrame)) << frame;
        }
    }
    EXPECT_EQ(minX, 160.0f);
    EXPECT_EQ(maxX, W - 160);
    const std::vector<int> firstShots = {10, 20, 30, 100, 110, 120, 130, 140, 210};
    ASSERT_GE(shots.size(), firstShots.size());
    EXPECT_EQ(std::vector<int>(shots.begin(), shots.begin() + 9), firstShots);
    // Shot 31 at frame 670 starts the descent; the guns keep their cadence on the way down.
    EXPECT_EQ(leavingFrame, 670);
    EXPECT_EQ(shots[30], 670);
    EXPECT_EQ(removedFrame, 731);
}

// Every squad bullet moves by its velocity each frame, in list order. The helicopter's first volley of
// five leaves side by side and is spent in one frame: of two spent bullets adjacent in the list the
// second slides into the freed index, is neither moved nor tested that frame, and goes a frame later.
TEST_F(BattleRun, SpentBulletsAndTheIterationRule) {
    start();
    runToFrame(10);
    nlohmann::json volley = dump()["bulletList"];
    ASSERT_EQ(volley.size(), 5u);
    const float xs[] = {310, 280, 250, 220, 190};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(volley[i]["x"], xs[i]);
        EXPECT_EQ(volley[i]["y"], 108.0);
        EXPECT_EQ(volley[i]["image"], "bullet_5.png");
        EXPECT_EQ(volley[i]["damage"], 6.0);
    }
    // y = 100 + 8 (frame - 9) until it passes H + 10 = 1148 at frame 141.
    runToFrame(140);
    nlohmann::json before = dump()["bulletList"];
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(before[i]["y"], 1148.0);

    tick();
    nlohmann::json at141 = dump()["bulletList"];
    // v0, v2 and v4 removed; v1 and v3 slid into freed indices and were skipped.
    EXPECT_EQ(at141[0]["x"], 280.0);
    EXPECT_EQ(at141[0]["y"], 1148.0);
    EXPECT_EQ(at141[1]["x"], 220.0);
    EXPECT_EQ(at141[1]["y"], 1148.0);
    // The second volley's first bullet slid into index 2 behind the last removal and was not moved either.
    EXPECT_EQ(at141[2]["startY"], volley[0]["startY"].get<int>() + 50);
    EXPECT_EQ(at141[2]["y"], before[5]["y"]);
    EXPECT_EQ(at141[3]["y"], before[6]["y"].get<float>() + 8);

    tick();
    nlohmann::json at142 = dump()["bulletList"];
    // v1 moved (1156: spent, removed a frame after v0); v3 slid into index 0 and waits once more.
    EXPECT_EQ(at142[0]["x"], 220.0);
    EXPECT_EQ(at142[0]["y"], 1148.0);

    tick();
    nlohmann::json at143 = dump()["bulletList"];
    for (const auto& b : at143)
        EXPECT_NE(b["startY"], volley[0]["startY"]) << "the first volley is gone";
}

// A tile jumps up by twice its height only once it is wholly below the screen plus 10 px.
TEST_F(BattleRun, BackgroundTilesRecycle) {
    start();
    // Zombie projectiles would end the run long before frame 4000; the shell keeps the loop running.
    myHero->isShellActive = true;
    const float H = battle->visibleSize.height;
    const float h = battle->bgList.at(0)->bodySprite->getContentSize().height;
    ASSERT_GT(h, 0);
    int firstJump = 0;
    for (int frame = 1; frame <= 4000; ++frame) {
        float worldBefore = battle->bgList.at(0)->worldY;
        tick();
        BgObject* tile = battle->bgList.at(0);
        float y = tile->bodySprite->getPositionY();
        EXPECT_EQ(y, worldBefore - static_cast<float>(frame));
        if (tile->worldY != worldBefore) {
            EXPECT_LT(y + 0.5f * h, -10.0f);
            EXPECT_EQ(tile->worldY, worldBefore + 2 * h);
            if (firstJump == 0) firstJump = frame;
        } else {
            EXPECT_GE(y + 0.5f * h, -10.0f) << frame;
        }
    }
    // The first tile's centre starts at H/2: it jumps at the first frame its top edge is below -10.
    EXPECT_EQ(firstJump, static_cast<int>(std::floor(H * 0.5f + h * 0.5f + 10)) + 1);
}

TEST_F(BattleRun, ProgressMarkerClimbsOnePixelPerHundredFrames) {
    start();
    EXPECT_EQ(battle->progressMarker->getPositionY(), 0);
    for (int frame = 1; frame <= 250; ++frame) {
        tick();
        EXPECT_EQ(battle->progressMarker->getPositionY(), static_cast<float>(frame / 100)) << frame;
    }
}

// Boxes scroll with the field and leave once more than 200 px below the bottom edge (strictly), or at
// once when flagged.
TEST_F(BattleRun, BoxesScrollAndLeaveBelowTheField) {
    start();
    auto addBox = [&](float worldY) {
        auto* box = BoxObject::create();
        box->InitBoxFirst(200, worldY, "box_1.png", 1);
        battle->addChild(box, 2);
        battle->boxList.pushBack(box);
        return box;
    };
    BoxObject* low = addBox(100);
    eng::RefPtr<BoxObject> flagged = addBox(900); // kept alive to look at after its removal
    flagged->isRemovable = true;
    tick();
    EXPECT_EQ(battle->boxList.size(), 1u);
    EXPECT_EQ(flagged->getParent(), nullptr);
    eng::RefPtr<BoxObject> keepLow = low;
    runToFrame(300);
    EXPECT_EQ(low->bodySprite->getPositionY(), -200.0f);
    // The box spawned at frame 200 is in the list as well; only the low one goes.
    ASSERT_NE(low->getParent(), nullptr);
    tick();
    EXPECT_EQ(low->getParent(), nullptr);
    EXPECT_EQ(battle->boxList.size(), 1u);
}

// The fixture's runToFrame fails, rather than ticking for ever, when the frame loop stops first.
TEST_F(BattleRun, RunToFrameFailsWhenTheFrameLoopStops) {
    start();
    runToFrame(5);
    battle->unscheduleUpdate();
    EXPECT_NONFATAL_FAILURE(runToFrame(50), "stopped at frame 5");
}
