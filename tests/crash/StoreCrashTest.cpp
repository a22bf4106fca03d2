#include "assets/storage/KeyValueStore.h"
#include "assets/storage/PrefsXml.h"
#include "support/Scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int killCount = 100;

using support::readFile;

// Starts the writer on `dir` and waits until it reports the store open; returns its pid, or -1.
// `reports` receives the read end of the pipe on which the writer reports each finished save.
pid_t startWriter(const std::string& dir, int& reports) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(SQUADRUN_CRASH_WRITER, SQUADRUN_CRASH_WRITER, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char ready = 0;
    ssize_t n;
    do {
        n = read(fds[0], &ready, 1);
    } while (n < 0 && errno == EINTR);
    reports = fds[0];
    if (pid > 0 && n != 1) {
        close(fds[0]);
        reports = -1;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Checks that the file holds one complete state: 31 keys k0..k30 sharing one counter. Returns the
// counter, 0 when no file exists yet, -1 (after reporting) when the state is broken.
int checkState(const std::string& path) {
    if (!std::filesystem::exists(path)) return 0;
    std::vector<eng::PrefsElement> entries;
    std::string error;
    const std::string bytes = readFile(path);
    if (!eng::PrefsXml::parse(bytes, entries, error)) {
        ADD_FAILURE() << "unparseable after a kill: " << error << "\n" << bytes;
        return -1;
    }
    if (entries.size() != 31) {
        ADD_FAILURE() << entries.size() << " entries after a kill\n" << bytes;
        return -1;
    }
    const std::string* first = entries[0].attribute("value");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string* name = entries[i].attribute("name");
        const std::string* value = entries[i].attribute("value");
        if (entries[i].tag != "int" || !name || *name != "k" + std::to_string(i) || !value || !first ||
            *value != *first) {
            ADD_FAILURE() << "a mixed state after a kill\n" << bytes;
            return -1;
        }
    }
    return std::atoi(first->c_str());
}

TEST(StoreCrashSafety, EveryKillLeavesOneCompleteWrittenState) {
    const support::ScratchDir scratch("squadrun-crash");
    ASSERT_FALSE(scratch.path.empty());
    const std::string dir = scratch.path;
    const std::string path = dir + "/" + eng::KeyValueStore::DefaultFileName;

    const unsigned seed =
        std::getenv("SQUADRUN_CRASH_SEED")
            ? static_cast<unsigned>(std::strtoul(std::getenv("SQUADRUN_CRASH_SEED"), nullptr, 10))
            : std::random_device{}();
    SCOPED_TRACE("SQUADRUN_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    // Up to a few batch writes' worth of time, so kills fall at every step of a write.
    std::uniform_int_distribution<int> delayMicros(0, 4000);

    int last = 0;
    int advanced = 0;
    int promisedSeen = 0;
    for (int k = 0; k < killCount; ++k) {
        int reports = -1;
        pid_t pid = startWriter(dir, reports);
        ASSERT_GT(pid, 0) << "could not start " << SQUADRUN_CRASH_WRITER;
        usleep(static_cast<useconds_t>(delayMicros(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself (status " << status << ")";
        // The last save the writer saw finish before the kill.
        int promised = last;
        int value = 0;
        while (read(reports, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            promised = value;
        close(reports);

        int counter = checkState(path);
        ASSERT_GE(counter, 0) << "after kill " << k + 1;
        ASSERT_GE(counter, last) << "a kill rolled back a finished write";
        ASSERT_GE(counter, promised) << "a kill lost a save the store had reported finished";
        promisedSeen = std::max(promisedSeen, promised);
        if (counter > last) ++advanced;
        last = counter;
    }
    // Every unreadable file would have been moved aside by the next writer: none may exist. Each
    // writer clears the temporary files of the one killed before it, so at most the last one's is left.
    int temporaries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
        temporaries += e.path().filename().string().rfind(
                           std::string(eng::KeyValueStore::DefaultFileName) + ".tmp", 0) == 0;
    }
    EXPECT_LE(temporaries, 1);
    std::printf(
        "%d kills, %d after a newer write, last counter %d (%d saves reported finished), 0 torn, 0 lost\n",
        killCount, advanced, last, promisedSeen);
    EXPECT_GT(advanced, 0) << "no kill came after a finished write; the test proved nothing";
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (const char* env = std::getenv("SQUADRUN_CRASH_KILLS")) killCount = std::atoi(env);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--kills=", 8) == 0) killCount = std::atoi(argv[i] + 8);
    if (killCount <= 0) {
        std::fprintf(stderr, "store_crash_tests: the kill count must be a positive number\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
