#include "shell/BackKey.h"

#include "director/Director.h"
#include "flow/Screens.h"
#include "input/EventDispatcher.h"
#include "input/EventListenerKeyboard.h"
#include "scene/Scene.h"

void installBackKeyListener() {
    // Kept so that a second call can tell whether the dispatcher still holds it (a director reset
    // drops every listener).
    static eng::RefPtr<eng::EventListenerKeyboard> installed;
    if (installed && installed->isRegistered()) return;
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto* listener = eng::EventListenerKeyboard::create();
    listener->onKeyReleased = [](eng::KeyCode key, eng::Event*) {
        if (key == eng::KeyCode::BACK) pressBackKey();
    };
    // A fixed priority: the listener outlives every screen, and the key goes to whichever one runs.
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    installed = listener;
}

void pressBackKey() {
    auto* director = eng::Director::getInstance();
    // The outgoing screen is only a picture during the wipe, and the incoming one is not yet in hand.
    if (director->isInTransition()) return;
    // Each screen layer answers the key itself; a layer that does not is a screen with no way back.
    if (auto* target = dynamic_cast<flow::BackKeyTarget*>(flow::runningScreenLayer())) target->pressBackKey();
}
