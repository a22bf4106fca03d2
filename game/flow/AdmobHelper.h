#pragma once

// The interstitial advertisements of the host activity, asked for through the engine's Java bridge.
// The game decides when to ask; the host decides what is shown. With no Java VM every call is skipped.
class AdmobHelper {
public:
    AdmobHelper() = delete;

    /// Asks the host to pre-load an advertisement ("loadAdChaping").
    static void loadAdsGame();
    /// Asks the host to show the loaded advertisement after a run ("showAdGame").
    static void showAdsGame();
    /// Asks the host to show the loaded advertisement on leaving the shop ("showAdsShopJni").
    static void showAdsShop();
};

/// Slash-separated class path of the host activity that carries the three static methods.
extern const char* const NativeActivityClassName;
