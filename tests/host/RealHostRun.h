#pragma once
// A job given to a real host (an export, a session built by its Lua tool),
// run again when the host ends in one of its own known faults: Ardour 7.3 may
// abort with "double free or corruption" while it tears down after an export,
// hang once the export file is written, or deadlock as an export starts (its
// main thread waiting for its butler thread, no thread in our code). Any
// other ending is the job's result at once, so that a fault of ours never
// passes; each retry is said on the test's output.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct SHostJob {
    std::string what;    // for the log: "Ardour's export 'gain'"
    std::string command; // run by sh in a process group of its own
    std::string logPath; // its standard output and error
    // The job's work is all there (the export file written whole), judged
    // from the host's output so far and the files.
    std::function<bool(const std::string& log)> complete;
    std::chrono::seconds limit{300}; // a run that takes longer is killed: a fault
    std::chrono::seconds grace{30};  // a host that has not ended this long after completing its job hangs
    // Asked once when the job is still not complete after `grace`: whether the
    // host (its process id) is stuck in a known fault of its own. Appends what
    // it saw to the log.
    std::function<bool(pid_t, std::string& log)> stuckInKnownFault;
};

struct SHostRun {
    int exitCode = 0; // 128 + N when signal N ended it, -1 when it was killed for taking too long
    bool hungAfterJob = false;
    bool stuckInKnownFault = false;
    std::string log;
    int runs = 0;
};

constexpr int kHostRetries = 3;

// Whether the run ended in a known fault of the host's: after completing its
// job, or stuck in one.
bool isKnownHostFault(const SHostRun& run, bool jobComplete);

// Ardour 7.3's deadlock at an export's start, from the threads' stacks (gdb):
// the main thread waits in Session::start_audio_export for the butler, and
// no frame is in the code of ours named by ourCode (a module's name, a source
// folder). False when gdb cannot tell.
bool ardourStuckStartingExport(pid_t pid, const std::vector<std::string>& ourCode, std::string& log);
// The same judged from the text of gdb's "thread apply all bt".
bool stacksShowArdourStartingExport(const std::string& stacks, const std::vector<std::string>& ourCode);

// Runs the job, and again after each known host fault, at most kHostRetries
// times more. The last run's result.
SHostRun runRealHost(const SHostJob& job);
