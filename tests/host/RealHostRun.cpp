#include "tests/host/RealHostRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string readLog(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t spawnInItsOwnGroup(const std::string& command, const std::string& logPath)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sh", &files, &attributes, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

SHostRun runOnce(const SHostJob& job)
{
    using Clock = std::chrono::steady_clock;
    SHostRun run;
    const pid_t pid = spawnInItsOwnGroup(job.command, job.logPath);
    if (pid < 0) {
        run.exitCode = 127;
        run.log = "cannot start sh for " + job.what;
        return run;
    }
    const auto start = Clock::now();
    std::optional<Clock::time_point> completedAt;
    bool askedWhetherStuck = false;
    std::string seen; // what the question found
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = Clock::now();
        if (!completedAt && job.complete(readLog(job.logPath)))
            completedAt = now;
        run.hungAfterJob = completedAt && now - *completedAt > job.grace;
        if (!completedAt && !askedWhetherStuck && now - start > job.grace && job.stuckInKnownFault) {
            askedWhetherStuck = true;
            run.stuckInKnownFault = job.stuckInKnownFault(pid, seen);
        }
        if (run.hungAfterJob || run.stuckInKnownFault || now - start > job.limit) {
            killpg(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.exitCode = -1;
            run.log = readLog(job.logPath) + seen;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.log = readLog(job.logPath) + seen;
    return run;
}

} // namespace

bool isKnownHostFault(const SHostRun& run, bool jobComplete)
{
    const bool abortedFreeing =
        run.exitCode == 128 + SIGABRT && run.log.find("double free or corruption") != std::string::npos;
    return (jobComplete && (abortedFreeing || run.hungAfterJob)) || run.stuckInKnownFault;
}

bool ardourStuckStartingExport(pid_t pid, const std::vector<std::string>& ourCode, std::string& log)
{
    std::string stacks;
    const std::string command = "timeout 60 gdb -p " + std::to_string(pid) + " -batch -nx -ex 'thread apply all bt' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            stacks.append(buffer, n);
        pclose(pipe);
    }
    log += "\n-- the host's threads, as gdb saw them:\n" + stacks;
    return stacksShowArdourStartingExport(stacks, ourCode);
}

bool stacksShowArdourStartingExport(const std::string& stacks, const std::vector<std::string>& ourCode)
{
    // The main thread's stack is the last that gdb prints.
    const size_t mainThread = stacks.rfind("\nThread 1 ");
    const std::string main = mainThread == std::string::npos ? "" : stacks.substr(mainThread);
    for (const std::string& code : ourCode)
        if (stacks.find(code) != std::string::npos)
            return false;
    return main.find("ARDOUR::Butler::wait_until_finished") != std::string::npos &&
           main.find("ARDOUR::Session::start_audio_export") != std::string::npos;
}

SHostRun runRealHost(const SHostJob& job)
{
    SHostRun run;
    for (int runs = 1;; ++runs) {
        run = runOnce(job);
        run.runs = runs;
        if (!isKnownHostFault(run, job.complete(run.log)))
            return run;
        const char* fault = run.stuckInKnownFault ? "was stuck starting an export (its main thread waiting for its butler)"
                            : run.hungAfterJob    ? "hung after completing it"
                                                  : "aborted (\"double free or corruption\") after completing it";
        if (runs > kHostRetries) {
            run.log += "\n" + job.what + ": the host's known fault in each of " + std::to_string(runs) + " runs\n";
            return run;
        }
        std::printf("[  RETRY   ] %s: the host %s, a known fault of its own; run %d of at most %d\n", job.what.c_str(),
                    fault, runs + 1, kHostRetries + 1);
        std::fflush(stdout);
    }
}
