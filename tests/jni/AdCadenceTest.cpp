// The shop's advertisement calls reaching a real Java host class through the bridge.
#include "support/GameFixture.h"

#include "flow/AdmobHelper.h"
#include "menus/UpgradePage.h"

#include "TestJvm.h"

namespace {

JavaVM* testVm() {
    return testJvm(SQUADRUN_HOST_CLASSES);
}

// Joins the game fixture to a live JVM. The bridge's VM pointer is process-wide, so TearDown
// clears it before the game itself is torn down.
class AdCadence : public menutest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NE(testVm(), nullptr) << "JNI_CreateJavaVM failed";
        eng::JavaBridge::setJavaVM(testVm());
        // The host class keeps its record as long as the JVM lives, so calls left over from an
        // earlier test are taken and dropped here.
        takeHostCalls();
    }
    void TearDown() override {
        eng::JavaBridge::setJavaVM(nullptr);
        GameFixture::TearDown();
    }

    // What the host recorded since the last take.
    std::string takeHostCalls() {
        eng::JniMethodInfo info;
        if (!eng::JavaBridge::getStaticMethodInfo(info, NativeActivityClassName, "takeCalls",
                                                  "()Ljava/lang/String;"))
            return "<no host>";
        auto text = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
        const char* chars = info.env->GetStringUTFChars(text, nullptr);
        // The characters belong to the JVM and are valid only until the release below, so they are
        // copied first.
        std::string calls = chars;
        info.env->ReleaseStringUTFChars(text, chars);
        info.env->DeleteLocalRef(text);
        eng::JavaBridge::release(info);
        return calls;
    }
};

TEST_F(AdCadence, ShopVisitsCallTheHostOnEveryThirdVisit) {
    launch();
    EXPECT_EQ(takeHostCalls(), ""); // the menu asks for nothing
    const char* const expected[] = {
        "loadAdChaping showAdsShopJni", // playTime 0: pre-load on entry, show after BACK's save
        "",
        "",                             // 1, 2
        "loadAdChaping showAdsShopJni", // 3
        "",
        "",                             // 4, 5
        "loadAdChaping showAdsShopJni", // 6
    };
    // The value before each visit decides the calls: 0, 3 and 6 reach the host, the visits between
    // do not. Each visit adds one, checked after BACK.
    int playTime = 0;
    for (const char* calls : expected) {
        SCOPED_TRACE(playTime);
        tapNode(button("UPGRADE"));
        finishTransition();
        ASSERT_EQ(screenName(), "UpgradePage");
        tapNode(button("BACK"));
        finishTransition();
        // Taking empties the record, so each comparison sees the calls of this visit alone.
        EXPECT_EQ(takeHostCalls(), calls);
        EXPECT_EQ(DateSave::playTime, ++playTime);
    }
}

TEST_F(AdCadence, EachHelperCallsItsOwnMethod) {
    // The helpers work without a launched game. The expected names follow the order of these
    // calls, which shows that loadAdsGame() ends in loadAdChaping.
    AdmobHelper::showAdsGame();
    AdmobHelper::loadAdsGame();
    AdmobHelper::showAdsShop();
    EXPECT_EQ(takeHostCalls(), "showAdGame loadAdChaping showAdsShopJni");
}

} // namespace
