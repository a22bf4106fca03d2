/*
 * Runs a program as a child process under limits and reports how it ended. The parent prepares
 * arguments and environment, forks, then polls: each round it tries to reap the child and, if it
 * is still running, compares its time and resident memory with the limits. The kernel enforces
 * processor time, while the parent enforces the other two by killing the process group. Output
 * goes through a file in the working folder, read back only when no polled limit was passed.
 */
#include "Sandbox.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace board {

namespace {

// The second field of statm counts resident pages: 25600 pages of 4096 bytes make 104857600 bytes.
// A process whose file cannot be read counts as 0, so it passes no memory limit.
int64_t residentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

ChildOutcome runLimited(const std::vector<std::string>& argv, const std::string& dir, const Limits& limits) {
    ChildOutcome outcome;
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string_view kv(*e);
        // Dropped so that the values added below are the only ones the child finds.
        if (kv.rfind("HOME=", 0) == 0 || kv.rfind("TMPDIR=", 0) == 0 || kv.rfind("XDG_", 0) == 0) continue;
        envText.emplace_back(kv);
    }
    for (const char* k : {"HOME=", "TMPDIR=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "XDG_CONFIG_HOME="})
        envText.push_back(k + dir);
    // Pointers are taken only once envText is complete, since growing it could move the strings.
    std::vector<char*> env;
    for (auto& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    const std::string outPath = dir + "/output.txt";
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        outcome.output = std::string("cannot start the replay: ") + std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127); // the parent died before the line above
        const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
        // With 60 s, the soft limit sends SIGXCPU, reported as CpuLimit; the hard limit at 61 s
        // kills a child that carries on.
        const rlimit cpuLimit{cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &cpuLimit);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit files{64u << 20, 64u << 20};
        setrlimit(RLIMIT_FSIZE, &files);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // There is no PATH search, and a relative program path is resolved in dir, after the
        // chdir.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists before the parent may kill it, whichever
    // runs first.
    setpgid(pid, pid);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (int round = 0;; ++round) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Exited stands here for "no limit passed".
        ChildOutcome::How over = ChildOutcome::How::Exited;
        if (elapsed > std::chrono::seconds(limits.wallSeconds))
            over = ChildOutcome::How::WallLimit;
        else if (residentBytes(pid) > limits.memoryMb * 1024 * 1024)
            over = ChildOutcome::How::MemoryLimit;
        if (over != ChildOutcome::How::Exited) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.how = over;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round < 20 ? 2 : 10));
    }
    kill(-pid, SIGKILL); // anything it left running in its group
    {
        std::ifstream file(outPath, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        outcome.output = text.str();
        // Of 5000 bytes, those from 3000 on are kept.
        if (outcome.output.size() > 2000)
            outcome.output = outcome.output.substr(outcome.output.size() - 2000);
    }
    if (WIFEXITED(status)) {
        outcome.how = ChildOutcome::How::Exited;
        outcome.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.code = WTERMSIG(status);
        outcome.how = outcome.code == SIGXCPU ? ChildOutcome::How::CpuLimit : ChildOutcome::How::Signalled;
    }
    return outcome;
}

} // namespace board
