#include "actions/Blink.h"
#include "actions/CallFunc.h"
#include "actions/FadeOut.h"
#include "actions/ProgressTo.h"
#include "actions/Sequence.h"
#include "battle/BattleScene.h"
#include "rules/Frames.h"
#include "state/DateSave.h"
#include "state/Upgrades.h"

#include <algorithm>
#include <string>

// Pickups and power-ups. Weapons (kinds 1..6) and the speed-up (8) run the tool ring, whose every run
// ends in EndSkill2; the shell (9) and the fire-rate boost (10) are timed by the actors themselves; the
// medical kit (7) and the helicopter call (11) act at once. Every saved level is read at the pickup, so
// a level bought in the shop changes the next run's pickups.

namespace {

// Life after a heal of `amount`, capped at `maxLife`. A life already above its maximum (a save whose
// starting life exceeds the maximum) is left as it is: a heal never lowers life.
int healed(int life, int maxLife, int amount) {
    return std::max(life, std::min(life + amount, maxLife));
}

} // namespace

bool BattleScene::pickUpTool(ToolObject* tool) {
    if (!collectTool(tool)) return false;
    applyToolEffect(tool->toolKind);
    return true;
}

void BattleScene::applyToolEffect(int kind) {
    if (kind >= 1 && kind <= 6) {
        weaponType = kind;
        activeToolKind = kind;
        // A gun level outside 1..3 fires as level 1.
        const upgrades::ByLevel<upgrades::GunStats>& gun = upgrades::kGuns[static_cast<size_t>(kind - 1)];
        const upgrades::GunStats stats = gun.at(upgrades::levelOf(upgrades::Tab::Guns, kind), gun.values[0]);
        // bulletsLeft and a running reload are left alone: the new magazine size counts from the next
        // reload.
        if (!stats.keepsCurrent) {
            myHero->fireInterval = stats.fireInterval;
            myHero->magazineSize = stats.magazineSize;
        }
        toolIcon->setTexture("tool_" + std::to_string(kind) + ".png");
        eng::Vec2 body = myHero->bodySprite->getPosition();
        toolTimer->setPosition(body.x, body.y - 60);
        toolTimer->setVisible(true);
        toolTimer->setPercentage(0);
        // An earlier ring run is never stopped: each run calls EndSkill2 when it ends.
        toolTimer->runAction(eng::Sequence::create(
            {eng::ProgressTo::create(30.0f, 100), eng::CallFunc::create([this] { EndSkill2(); })}));
        return;
    }
    switch (kind) {
    case 7: {
        const int amount = upgrades::kMedicalKitLife.at(DateSave::tool_state_1, 0);
        myHero->life = healed(myHero->life, myHero->maxLife, amount);
        lifeRefresh();
        // Only the squad: survivors still waiting on the field are not healed.
        for (size_t i = 0; i < squadList.size(); ++i) {
            SurvivorObject* member = squadList.at(i);
            member->life = healed(member->life, member->maxLife, amount);
            member->lifeSurvivorRefresh();
        }
        addToolEffect("tool_effect_1.png", 1.0f, false);
        break;
    }
    case 8: {
        const int seconds = upgrades::kToolSeconds.at(DateSave::tool_state_2, 30);
        activeToolKind = 8;
        heroSpeed = 9;
        speedBoostCountdown = seconds * kFramesPerSecond;
        // The ring drains from wherever it stands and is neither shown nor reset: a weapon's ring keeps
        // showing, a hidden one stays hidden.
        toolTimer->runAction(eng::Sequence::create({eng::ProgressTo::create(static_cast<float>(seconds), 0),
                                                    eng::CallFunc::create([this] { EndSkill2(); })}));
        addToolEffect("tool_effect_2.png", static_cast<float>(seconds), true);
        break;
    }
    case 9: {
        // A level outside 1..3 repeats the last shell's length (0 before the first).
        shellToolDuration = upgrades::kToolSeconds.at(DateSave::tool_state_3, shellToolDuration);
        myHero->addShellHero(shellToolDuration);
        // Members who join later do not get this shell.
        for (size_t i = 0; i < squadList.size(); ++i)
            squadList.at(i)->addSurvivorShell(shellToolDuration);
        addToolEffect("tool_effect_3.png", static_cast<float>(shellToolDuration), true);
        break;
    }
    case 10: {
        speedUpToolDuration = upgrades::kToolSeconds.at(DateSave::tool_state_5, speedUpToolDuration);
        myHero->SpeedUpFireRate(speedUpToolDuration);
        addToolEffect("tool_effect_4.png", static_cast<float>(speedUpToolDuration), true);
        for (size_t i = 0; i < squadList.size(); ++i)
            squadList.at(i)->SpeedUpSurvivorFireRate(speedUpToolDuration);
        break;
    }
    case 11:
        AddHelicopter();
        addToolEffect("tool_effect_5.png", 1.0f, false);
        break;
    default:
        break;
    }
}

void BattleScene::EndSkill2() {
    if (activeToolKind >= 1 && activeToolKind <= 6) {
        // Always back to the captain's own gun from set-up, never to an earlier weapon.
        weaponType = savedWeaponType;
        myHero->fireInterval = savedFireInterval;
        myHero->magazineSize = savedMagazineSize;
        toolTimer->setVisible(false);
        activeToolKind = 0;
    } else if (activeToolKind == 8) {
        toolTimer->setVisible(false);
        activeToolKind = 0;
        heroSpeed = heroBaseSpeed;
    }
}

void BattleScene::addToolEffect(const std::string& picture, float seconds, bool blink) {
    auto* flash = eng::Sprite::create(picture);
    flash->setPosition(visibleSize.width * 0.5f, visibleSize.height * 0.5f);
    addChild(flash, BattleZ::ToolFlash, "toolEffect");
    flash->runAction(
        eng::Sequence::create({eng::FadeOut::create(seconds),
                               eng::CallFuncN::create([](eng::Node* node) { node->removeFromParent(); })}));
    if (blink) flash->runAction(eng::Blink::create(seconds, 30));
}
