// The save folder under the real program on the real file system: links planted at the names the
// game creates are never written through, and a second game on a folder in use is turned away while
// the first one's save stays whole at every moment.
#include "ReliabilityFixture.h"

#include "assets/storage/PrefsXml.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace reliability {
namespace {

// The real program, started held: its pid is known before it runs, so a test can plant files under
// names made from it, then let it go. Standard output and error go to one file.
class Program {
public:
    Program(const std::vector<std::string>& args, const fs::path& output) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that stopped half way
            close(fds[1]);
            char go = 0;
            while (read(fds[0], &go, 1) < 0 && errno == EINTR) {
            }
            int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(SQUADRUN_BINARY));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SQUADRUN_BINARY, argv.data());
            _exit(127);
        }
        close(fds[0]);
        release = fds[1];
        if (pid < 0) close(release);
    }
    ~Program() {
        if (pid > 0) kill();
    }
    void start() {
        if (release >= 0) {
            (void)!write(release, "g", 1);
            close(release);
            release = -1;
        }
    }
    // The exit status, or 128 + the signal.
    int wait() {
        if (!waited) {
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            waited = true;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool running() {
        if (waited) return false;
        if (waitpid(pid, &status, WNOHANG) == 0) return true;
        waited = true;
        return false;
    }
    int kill() {
        if (!waited) ::kill(pid, SIGKILL);
        return wait();
    }

    pid_t pid = -1;

private:
    int release = -1;
    bool waited = false;
    int status = 0;
};

class SaveFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        root = scratch.path;
        saveDir = root / "save";
        fs::create_directories(saveDir);
    }

    // A game that goes into the shop and back every 100 ticks, `cycles` times: each BACK saves.
    std::vector<std::string> savingGame(int cycles, int frames, const std::string& name) const {
        std::string script;
        for (int k = 0; k < cycles; ++k)
            script += std::to_string(5 + 100 * k) + " tap 320 672\n" + std::to_string(55 + 100 * k) +
                      " tap 448 100\n"; // UPGRADE on the menu, then BACK in the shop
        const fs::path file = root / (name + "-script.txt");
        writeFile(file, script);
        return {"--headless", "--frames",       std::to_string(frames), "--input",       file.string(),
                "--res",      SQUADRUN_RES_DIR, "--save-dir",           saveDir.string()};
    }
    fs::path storeFile() const { return saveDir / "squadrun.xml"; }

    support::ScratchDir scratch{"squadrun-folder"};
    fs::path root, saveDir;
};

// Links at the old fixed name of the save's temporary file and at the start-up probe's name (which
// carries the pid), each pointing at a file outside the folder: the game plays and saves, and the
// outside file keeps every byte. A link at the lock file's name stops the game at start instead.
TEST_F(SaveFolder, ALinkPlantedAtANameTheGameCreatesIsNeverWrittenThrough) {
    const fs::path victim = root / "victim.txt";
    const std::string precious = "bytes that live outside the save folder\n";
    fs::copy_file(fixture("rich.xml"), storeFile());
    const std::string before = readFile(storeFile());
    writeFile(victim, precious);
    fs::path probeName;
    {
        Program game(savingGame(3, 300, "three-saves"), root / "out.txt");
        ASSERT_GT(game.pid, 0);
        probeName = saveDir / (".squadrun-write-test-" + std::to_string(game.pid));
        fs::create_symlink(victim, saveDir / "squadrun.xml.tmp");
        fs::create_symlink(victim, probeName);
        game.start();
        EXPECT_EQ(game.wait(), 0) << readFile(root / "out.txt");
    }
    EXPECT_EQ(readFile(victim), precious);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storeFile())));
    EXPECT_NE(readFile(storeFile()), before) << "the run saved nothing, so it proved nothing";
    std::vector<eng::PrefsElement> entries;
    std::string error;
    EXPECT_TRUE(eng::PrefsXml::parse(readFile(storeFile()), entries, error)) << error;
    // The probe's name is left as it was found; the store clears what looks like its own left-overs.
    EXPECT_TRUE(fs::is_symlink(probeName));
    EXPECT_FALSE(fs::exists(fs::symlink_status(saveDir / "squadrun.xml.tmp")));

    fs::remove(saveDir / "squadrun.lock"); // the first game's, empty
    fs::create_symlink(victim, saveDir / "squadrun.lock");
    const std::string saved = readFile(storeFile());
    Program refused(savingGame(1, 100, "one-save"), root / "out.txt");
    refused.start();
    EXPECT_EQ(refused.wait(), 1);
    const std::string message = readFile(root / "out.txt");
    EXPECT_NE(message.find((saveDir / "squadrun.lock").string() + " is a link"), std::string::npos)
        << message;
    EXPECT_EQ(readFile(victim), precious);
    EXPECT_EQ(readFile(storeFile()), saved);
}

// One game per folder. Fifty times: a game plays on the folder, saving every 100 ticks; once it has
// saved, a second game (which would save too) starts there and must stop at once with the message;
// then the first is killed (the kernel frees its lock for the next round). All the while this process reads
// the save over and over: every read must find a whole save of 31 keys.
TEST_F(SaveFolder, ASecondGameOnAFolderInUseIsRefusedAndTheSaveIsAlwaysWhole) {
    constexpr int kRounds = 50;
    fs::copy_file(fixture("rich.xml"), storeFile());

    std::atomic<bool> watching{true};
    std::atomic<long> reads{0}, broken{0};
    std::string firstBroken;
    std::thread watcher([&] {
        while (watching) {
            std::string bytes = readFile(storeFile());
            std::vector<eng::PrefsElement> entries;
            std::string error;
            if (!eng::PrefsXml::parse(bytes, entries, error) || entries.size() != 31) {
                if (broken++ == 0)
                    firstBroken = std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 200);
            }
            ++reads;
        }
    });

    // Stopped on every way out of the test, so the thread never outlives what it reads into.
    struct Watch {
        std::atomic<bool>& flag;
        std::thread& thread;
        void stop() {
            flag = false;
            if (thread.joinable()) thread.join();
        }
        ~Watch() { stop(); }
    } watch{watching, watcher};

    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        struct stat st {};
        ASSERT_EQ(::stat(storeFile().c_str(), &st), 0);
        const ino_t startInode = st.st_ino;
        Program first(savingGame(1000, 400000, "first"), root / "first.txt");
        first.start();
        // Until its first save has replaced the file.
        for (int i = 0; i < 20000 && first.running(); ++i) {
            if (::stat(storeFile().c_str(), &st) == 0 && st.st_ino != startInode) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(first.running()) << readFile(root / "first.txt");
        ASSERT_NE(st.st_ino, startInode) << "the first game never saved";

        Program second(savingGame(3, 300, "second"), root / "second.txt");
        second.start();
        const int status = second.wait();
        const std::string message = readFile(root / "second.txt");
        EXPECT_EQ(status, 1) << message;
        EXPECT_NE(message.find("another game is using the save folder " + saveDir.string()),
                  std::string::npos)
            << message;
        if (status == 1) ++refused;
        EXPECT_TRUE(first.running()) << "the first game must play on";
        EXPECT_EQ(first.kill(), 128 + SIGKILL);
    }
    watch.stop();
    std::printf("%d rounds, %d second games refused, %ld reads of the save, %ld not whole\n", kRounds,
                refused, reads.load(), broken.load());
    EXPECT_EQ(refused, kRounds);
    EXPECT_EQ(broken, 0) << firstBroken;
    EXPECT_GT(reads, kRounds);
}

} // namespace
} // namespace reliability
