#include "SaveNotice.h"

#include "FileText.h"

#include "assets/storage/KeyValueStore.h"
#include "director/Director.h"
#include "scene/Label.h"

namespace app {

namespace {

// The reason alone ("No space left on device"): the store's text also names the step and the file, which
// the log line gives in full.
std::string reasonOf(const std::string& failure) {
    const size_t colon = failure.rfind(": ");
    return visibleText(colon == std::string::npos ? failure : failure.substr(colon + 2));
}

std::string storageFailure; // set by the page between ticks

} // namespace

void setStorageFailure(std::string reason) {
    storageFailure = std::move(reason);
}

void SaveNotice::afterTick() {
    auto* store = eng::KeyValueStore::getInstance();
    auto* director = eng::Director::getInstance();
    std::string wanted;
    if (store->lastWriteFailed())
        wanted = "PROGRESS IS NOT BEING SAVED\n" + reasonOf(store->lastWriteFailure());
    else if (!storageFailure.empty())
        wanted = "PROGRESS IS NOT BEING SAVED\n" + visibleText(storageFailure);
    if (wanted == shown) return;
    shown = wanted;
    if (shown.empty()) {
        if (director->getNotificationNode() == label.get()) director->setNotificationNode(nullptr);
        label.reset();
        return;
    }
    const eng::Size visible = director->getVisibleSize();
    constexpr float kMargin = 8;
    if (!label) {
        label = eng::Label::createWithTTF("", "font/font.ttf", 18, eng::Size{visible.width - 2 * kMargin, 0},
                                          eng::TextHAlignment::CENTER);
        label->setName("saveNotice");
        label->setTextColor(eng::Color4B{255, 214, 64, 255});
        label->enableOutline(eng::Color4B{0, 0, 0, 255}, 2);
        label->setAnchorPoint({0.5f, 0.0f});
    }
    label->setString(shown);
    // At the bottom edge, centred: the screens keep their top for the coins, the life and the pause
    // button, and their bottom corners for the buttons a thumb reaches.
    label->setPosition(visible.width / 2, kMargin);
    director->setNotificationNode(label.get());
}

} // namespace app
