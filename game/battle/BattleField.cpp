#include "battle/BattleScene.h"

// The frame loop's passes over the field's lists. Each walks its list by index with the count re-read at
// every step; a removed object's successor moves into the freed index and waits for the next frame.

void BattleScene::scrollTools() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < toolList.size(); ++i) {
        ToolObject* tool = toolList.at(i);
        tool->bodySprite->setPositionY(tool->worldY - F);
        // The captain's touch collects it and applies its effect, before the scroll-out test.
        pickUpTool(tool);
        if (tool->bodySprite->getPositionY() < -200) tool->isCollected = true;
        if (tool->isCollected) removeFromBattle(toolList, tool);
    }
}

void BattleScene::scrollCoins() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < coinList.size(); ++i) {
        Coin* coin = coinList.at(i);
        coin->bodySprite->setPositionY(coin->worldY - F);
        collectCoin(coin);
        if (coin->bodySprite->getPositionY() < -200) coin->isCollected = true;
        if (coin->isCollected) removeFromBattle(coinList, coin);
    }
}

void BattleScene::moveEnemyBullets() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    beginEnemyBulletHits();
    for (size_t i = 0; i < enemyBulletList.size(); ++i) {
        BulletObject* bullet = enemyBulletList.at(i);
        eng::Sprite* sprite = bullet->bulletSprite;
        sprite->setPosition(sprite->getPositionX() + bullet->velocityX,
                            sprite->getPositionY() + bullet->velocityY);
        hitEnemyBullet(bullet);
        const float x = sprite->getPositionX();
        const float y = sprite->getPositionY();
        if (y < -200 || y > H + 200 || x > W + 200 || x < -200) bullet->isSpent = true;
        if (bullet->isSpent) removeFromBattle(enemyBulletList, bullet);
    }
    endEnemyBulletHits();
}

void BattleScene::runZombies() {
    const float F = static_cast<float>(frameCounter);
    for (size_t i = 0; i < zombieList.size(); ++i) {
        ZombieObject* z = zombieList.at(i);
        z->attackCounter += 1;
        eng::Sprite* body = z->bodySprite;
        body->setPositionY(z->worldY - F);
        z->shadowSprite->setPositionY(body->getPositionY() - 25);
        if (z->attackCounter % 200 == 0 && z->life > 0) z->AttackZombie();
        if (z->showsShotFrame() && !z->hasShot) {
            addEnemyBullet(body->getPositionX(), body->getPositionY(), z->zombieType);
            z->hasShot = true;
        }
        // Walking zombies close in at 1.5 px a frame on screen; standing ones move with the ground.
        if (z->state == 1) z->worldY -= 0.5f;
        if (body->getPositionY() < -200) z->isRemovable = true;
        if (z->isRemovable) {
            // Only a dead zombie counts; one that scrolls away alive is dropped without a drop.
            if (z->life < 1) {
                fallenZombieCount += 1;
                if (fallenZombieCount % 3 == 0)
                    addCoinObject(body->getPositionX(), body->getPositionY() + F, 1);
            }
            removeFromBattle(zombieList, z);
        }
    }
}
