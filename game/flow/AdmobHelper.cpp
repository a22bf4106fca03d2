#include "flow/AdmobHelper.h"

#include "assets/jni/JavaBridge.h"

const char* const NativeActivityClassName = "net/squadrun/game/SquadRunActivity";

namespace {

// Looks the method up and calls it; a failed lookup (no VM, no class, no method) is silent by design.
void callStaticVoid(const char* method) {
    eng::JniMethodInfo info;
    if (!eng::JavaBridge::getStaticMethodInfo(info, NativeActivityClassName, method, "()V")) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    // A host method that throws must not leave its exception pending: the next JNI call on this thread
    // would be illegal.
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    info.env->DeleteLocalRef(info.classID);
}

} // namespace

void AdmobHelper::loadAdsGame() {
    callStaticVoid("loadAdChaping");
}

void AdmobHelper::showAdsGame() {
    callStaticVoid("showAdGame");
}

void AdmobHelper::showAdsShop() {
    callStaticVoid("showAdsShopJni");
}
