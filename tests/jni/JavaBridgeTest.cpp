/*
 * Exercises the bridge's lookups and calls against a real Java class, in a JVM that lives until
 * the process exits. SetUp connects the bridge and zeroes its request counters, and TearDown
 * disconnects it. The probe's own counter in Java is not reset between tests, so they read it
 * first and check the difference. A successful lookup hands the caller a class reference to
 * release; a failed one leaves all three fields of the info null.
 */
#include "assets/jni/JavaBridge.h"

#include "TestJvm.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

using eng::JavaBridge;
using eng::JniMethodInfo;

namespace {

const char* const Probe = "squadrun/probe/BridgeProbe";

JavaVM* testVm() {
    return testJvm(SQUADRUN_PROBE_CLASSES);
}

class JavaBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testVm(), nullptr) << "JNI_CreateJavaVM failed";
        JavaBridge::setJavaVM(testVm());
        JavaBridge::resetRequestCounts();
    }
    void TearDown() override { JavaBridge::setJavaVM(nullptr); }

    // Reads the probe's count of loadAdChaping calls, or -1 when the lookup fails, which no real
    // count can be. The lookup is itself a request counted under "loads", so a test that compares
    // the whole requestCounts() map must not call this.
    int probeLoads() {
        JniMethodInfo info;
        if (!JavaBridge::getStaticMethodInfo(info, Probe, "loads", "()I")) return -1;
        jint n = info.env->CallStaticIntMethod(info.classID, info.methodID);
        JavaBridge::release(info);
        return n;
    }
};

TEST_F(JavaBridgeTest, FindsAndCallsAStaticMethod) {
    const int before = probeLoads();
    JniMethodInfo info;
    ASSERT_TRUE(JavaBridge::getStaticMethodInfo(info, Probe, "loadAdChaping", "()V"));
    ASSERT_NE(info.env, nullptr);
    ASSERT_NE(info.classID, nullptr);
    ASSERT_NE(info.methodID, nullptr);
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    EXPECT_FALSE(info.env->ExceptionCheck());
    info.env->DeleteLocalRef(info.classID); // the caller's release, as the game does it
    EXPECT_EQ(probeLoads(), before + 1);

    EXPECT_TRUE(JavaBridge::callStaticVoidMethod(Probe, "loadAdChaping"));
    EXPECT_EQ(probeLoads(), before + 2);
}

TEST_F(JavaBridgeTest, FailedLookupsAreQuietAndLeaveNoException) {
    struct Case {
        const char* label;
        const char* classPath;
        const char* method;
        const char* signature;
    };
    // JNI wants slashes in class names, so the dotted path fails although the class exists, and a
    // static lookup does not find an instance method.
    const Case cases[] = {
        {"missing method", Probe, "showAdGame", "()V"},
        {"wrong signature", Probe, "loadAdChaping", "(I)V"},
        {"malformed signature", Probe, "loadAdChaping", "not a signature"},
        {"missing class", "squadrun/probe/NoSuchActivity", "loadAdChaping", "()V"},
        {"dotted class path", "squadrun.probe.BridgeProbe", "loadAdChaping", "()V"},
        {"instance method", Probe, "notStatic", "()V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JniMethodInfo info;
        info.methodID = reinterpret_cast<jmethodID>(1); // stale contents must be cleared
        EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, c.classPath, c.method, c.signature));
        EXPECT_EQ(info.env, nullptr);
        EXPECT_EQ(info.classID, nullptr);
        EXPECT_EQ(info.methodID, nullptr);
        JNIEnv* env = JavaBridge::getEnv();
        ASSERT_NE(env, nullptr);
        // A failed JNI lookup leaves a Java exception pending, and few JNI calls are allowed while
        // one is. The bridge has to clear it or the next case would start in a broken state.
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // The VM is still usable after all of that.
    EXPECT_GE(probeLoads(), 0);
}

TEST_F(JavaBridgeTest, AJavaExceptionFromTheCallIsClearedAndReported) {
    EXPECT_FALSE(JavaBridge::callStaticVoidMethod(Probe, "throwsOnCall"));
    EXPECT_FALSE(JavaBridge::getEnv()->ExceptionCheck());
}

TEST_F(JavaBridgeTest, WithoutAVmEveryLookupFailsQuietly) {
    JavaBridge::setJavaVM(nullptr);
    JniMethodInfo info;
    EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, Probe, "loadAdChaping", "()V"));
    EXPECT_FALSE(JavaBridge::callStaticVoidMethod(Probe, "showAdsShopJni"));
    EXPECT_EQ(JavaBridge::getEnv(), nullptr);
    EXPECT_EQ(info.env, nullptr);
    // Requests are counted even when there is no VM to send them to, so both failed attempts show
    // up here.
    EXPECT_EQ(JavaBridge::requestCounts().at("loadAdChaping"), 1);
    EXPECT_EQ(JavaBridge::requestCounts().at("showAdsShopJni"), 1);
}

TEST_F(JavaBridgeTest, CountsEveryRequestByMethodName) {
    JniMethodInfo info;
    JavaBridge::getStaticMethodInfo(info, Probe, "loadAdChaping", "()V");
    JavaBridge::release(info);
    EXPECT_EQ(info.classID, nullptr);
    // The probe has no such method, so this lookup fails but still counts. It leaves no class
    // reference, hence no release.
    JavaBridge::getStaticMethodInfo(info, Probe, "showAdGame", "()V");
    JavaBridge::callStaticVoidMethod(Probe, "loadAdChaping");
    JavaBridge::setJavaVM(nullptr);
    JavaBridge::getStaticMethodInfo(info, Probe, "showAdGame", "()V");
    // loadAdChaping counts one lookup and one call, and the call's own lookup adds nothing extra.
    // showAdGame counts one failed lookup with a VM and one without.
    const std::map<std::string, int> expected = {{"loadAdChaping", 2}, {"showAdGame", 2}};
    EXPECT_EQ(JavaBridge::requestCounts(), expected);
}

TEST_F(JavaBridgeTest, AttachesAThreadOfItsOwnAndDetachesItWhenTheThreadEnds) {
    // A thread left attached after it ends stays among the VM's live threads (and would keep the VM
    // from shutting down); Thread.activeCount shows it.
    auto liveThreads = [] {
        JniMethodInfo info;
        if (!JavaBridge::getStaticMethodInfo(info, "java/lang/Thread", "activeCount", "()I")) return -1;
        jint n = info.env->CallStaticIntMethod(info.classID, info.methodID);
        JavaBridge::release(info);
        return n;
    };
    const int before = probeLoads();
    // The JVM may run threads of its own, so the test compares with a baseline, not a fixed
    // number.
    const int threadsBefore = liveThreads();
    bool called = false;
    // The JVM does not know this thread, so the bridge must attach it before it can call into
    // Java.
    std::thread worker([&] { called = JavaBridge::callStaticVoidMethod(Probe, "loadAdChaping"); });
    // The join must come before the checks: the worker writes `called`, and its detach happens
    // only as the thread ends.
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_EQ(probeLoads(), before + 1);
    EXPECT_EQ(liveThreads(), threadsBefore);
}

} // namespace
