#pragma once

#include <jni.h>
#include <map>
#include <string>

namespace eng {

/// The result of a static-method lookup: valid for one call on the current thread. The caller
/// releases `classID` with `env->DeleteLocalRef(classID)` (or JavaBridge::release).
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

/// Calls from native code into the Java host. Without a Java VM (a desktop build) every lookup
/// fails quietly and the game carries on. Main thread only.
class JavaBridge {
public:
    /// Android: the VM from JNI_OnLoad; tests: a VM they created. nullptr detaches the bridge.
    static void setJavaVM(JavaVM* vm);
    /// The VM set last, or nullptr.
    static JavaVM* getJavaVM();
    /// The JNIEnv of the calling thread, attaching the thread to the VM when needed; nullptr without a VM.
    static JNIEnv* getEnv();

    /// Looks up a static method by slash-separated class path, name and JNI signature and fills `info`.
    /// Counts the request by method name whether or not it succeeds. False, with no Java exception
    /// left pending and nothing to release, when no VM is attached or the class or method is missing.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* methodName,
                                    const char* signature);
    /// Releases the class reference of a successful lookup and clears `info`.
    static void release(JniMethodInfo& info);
    /// Looks up and calls a static "()V" method, then releases the class; false when it was not
    /// called or it threw (the exception is cleared so the caller's next JNI call is legal).
    static bool callStaticVoidMethod(const char* classPath, const char* methodName);

    /// Method name -> times it was asked for (for the state dump).
    static const std::map<std::string, int>& requestCounts();
    /// Forgets the counts (tests).
    static void resetRequestCounts();
};

} // namespace eng
