#include "assets/jni/JavaBridge.h"

namespace eng {
namespace {

JavaVM*& vmSlot() {
    static JavaVM* vm = nullptr;
    return vm;
}

std::map<std::string, int>& counts() {
    static std::map<std::string, int> c;
    return c;
}

// Detaches a thread the bridge attached when that thread ends: a native thread left attached
// would keep the VM from shutting down.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment attachment;

// A failed FindClass or GetStaticMethodID leaves a NoClassDefFoundError or NoSuchMethodError
// pending; any further JNI call with it pending is illegal, so it is cleared here.
void clearException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

} // namespace

void JavaBridge::setJavaVM(JavaVM* vm) {
    vmSlot() = vm;
}

JavaVM* JavaBridge::getJavaVM() {
    return vmSlot();
}

JNIEnv* JavaBridge::getEnv() {
    JavaVM* vm = vmSlot();
    if (!vm) return nullptr;
    void* env = nullptr;
    jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
        attachment.vm = vm;
    } else if (status != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

bool JavaBridge::getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                                     const char* signature) {
    info = {};
    if (methodName) ++counts()[methodName];
    if (!classPath || !methodName || !signature) return false;
    JNIEnv* env = getEnv();
    if (!env) return false;
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        clearException(env);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (!method) {
        clearException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

void JavaBridge::release(JniMethodInfo& info) {
    if (info.env && info.classID) info.env->DeleteLocalRef(info.classID);
    info = {};
}

bool JavaBridge::callStaticVoidMethod(const char* classPath, const char* methodName) {
    JniMethodInfo info;
    if (!getStaticMethodInfo(info, classPath, methodName, "()V")) return false;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    bool threw = info.env->ExceptionCheck();
    clearException(info.env);
    release(info);
    return !threw;
}

const std::map<std::string, int>& JavaBridge::requestCounts() {
    return counts();
}

void JavaBridge::resetRequestCounts() {
    counts().clear();
}

} // namespace eng
