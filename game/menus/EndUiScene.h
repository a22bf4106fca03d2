#pragma once

#include "base/Geometry.h"
#include "scene/Layer.h"
#include "ui/Button.h"

#include <array>
#include <cstdint>
#include <string>

namespace eng {
class Sprite;
class Label;
} // namespace eng

// The visible size and origin the overlay read at its last set-up; the layout uses only the size.
extern eng::Size endUiSceneVisibleSize;
extern eng::Vec2 endUiSceneorigin;

// The overlay laid over a battle: the results panel that counts up six totals of the run, or the pause
// panel. It only draws and counts; the battle wires its buttons, fills the targets and removes it.
class EndUiScene : public eng::Layer {
public:
    static constexpr int kRows = 6;

    /// An empty overlay; follow with exactly one of initEndUiScene or addPasueUi.
    static EndUiScene* create();
    /// Clears `endUi` when it names this overlay, so the global never points at a freed one.
    ~EndUiScene() override;

    bool init() override;
    /// The count-up, one step per frame; the frame time is ignored.
    void update(float dt) override;
    std::string typeName() const override { return "EndUiScene"; }

    /// Builds the results panel and starts the count-up.
    virtual void initEndUiScene();
    virtual void btnRetryCallback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    virtual void btnUpgradeCallback(eng::Ref* sender, eng::Button::TouchEventType type, eng::Button* button);
    /// Builds the pause panel; nothing counts in this mode.
    void addPasueUi();

    /// The step row `row` takes towards a remaining difference `d` > 0 (survivor rows have no step of 60).
    static int32_t countStep(int row, int32_t d);

    // Non-owning: the scene graph owns every node these point to.
    std::array<eng::Label*, kRows> titleLabels{};
    std::array<eng::Label*, kRows> valueLabels{};
    std::array<int32_t, kRows> targetTotals{};
    std::array<int32_t, kRows> shownTotals{};
    eng::Button* retryButton = nullptr;
    eng::Button* upgradeButton = nullptr;
    eng::Button* quitButton = nullptr;
    eng::Button* resumeButton = nullptr;
    eng::Sprite* overlayPanel = nullptr;

private:
    eng::Sprite* addPanel(const char* panelImage, const char* bannerImage);
    eng::Button* addPanelButton(const char* title, float dx, const char* name);
};

/// The overlay the battle opened last; null until the first one. Non-owning.
extern EndUiScene* endUi;
