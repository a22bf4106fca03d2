#pragma once

#include <jni.h>

#include <string>

// The JVM of a test process, created on first use with `classPath` and kept until exit: a process can
// hold only one. Null when the JVM cannot be created.
inline JavaVM* testJvm(const char* classPath) {
    static JavaVM* vm = [classPath] {
        std::string classPathOption = std::string("-Djava.class.path=") + classPath;
        JavaVMOption options[2] = {};
        options[0].optionString = classPathOption.data();
        options[1].optionString = const_cast<char*>("-Xrs"); // leave the test's signal handlers alone
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_6;
        args.nOptions = 2;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        void* env = nullptr;
        return JNI_CreateJavaVM(&created, &env, &args) == JNI_OK ? created : nullptr;
    }();
    return vm;
}
