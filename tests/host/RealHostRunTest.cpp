// A real host's known faults after a complete job are run again; every other
// ending is the job's result at once. Stand-in hosts are small shell scripts
// that behave differently on each run.
#include "tests/host/RealHostRun.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/host/QvhostRunner.h"

namespace {

// What a stand-in host does on one run.
const char* const kDone = "echo exported";
const char* const kAbortsAfterTheJob = "echo exported; echo 'double free or corruption (out)'; kill -ABRT $$";
const char* const kAbortsBeforeTheJob = "echo 'double free or corruption (out)'; kill -ABRT $$";
const char* const kCrashesOtherwiseAfterTheJob = "echo exported; kill -SEGV $$";
const char* const kFailsAfterTheJob = "echo exported; exit 3";
const char* const kHangsAfterTheJob = "echo exported; sleep 60";
const char* const kHangsBeforeTheJob = "sleep 60";

TEST(RealHostRun, onlyTheHostsKnownFaultsAfterACompleteJobAreRunAgain)
{
    const struct {
        const char* what;
        std::vector<const char*> runs; // what the host does on each run
        int exitCode, runsMade;
        bool stuckInKnownFault = false; // what a look at its threads finds while it hangs
    } cases[] = {
        {"aborts freeing after the job once", {kAbortsAfterTheJob, kDone}, 0, 2},
        {"hangs after the job once", {kHangsAfterTheJob, kDone}, 0, 2},
        {"aborts freeing before the job is complete", {kAbortsBeforeTheJob, kDone}, 134, 1},
        {"crashes otherwise after the job", {kCrashesOtherwiseAfterTheJob, kDone}, 139, 1},
        {"fails after the job", {kFailsAfterTheJob, kDone}, 3, 1},
        {"hangs before the job is complete", {kHangsBeforeTheJob, kDone}, -1, 1},
        {"stuck in a known fault of its own before the job", {kHangsBeforeTheJob, kDone}, 0, 2, true},
        {"aborts freeing after the job every time",
         {kAbortsAfterTheJob, kAbortsAfterTheJob, kAbortsAfterTheJob, kAbortsAfterTheJob, kDone}, 134, 4},
    };
    for (const auto& c : cases) {
        CQvhostRunner scratch;
        std::string script = "n=$(cat '" + scratch.path("count") + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n >'" +
                             scratch.path("count") + "'; case $n in";
        for (size_t i = 0; i < c.runs.size(); ++i)
            script += " " + std::to_string(i + 1) + ") " + c.runs[i] + " ;;";
        scratch.writeText("host.sh", script + " esac\n");
        SHostJob job;
        job.what = c.what;
        job.command = "exec sh '" + scratch.path("host.sh") + "'";
        job.logPath = scratch.path("host.log");
        job.complete = [](const std::string& log) { return log.find("exported") != std::string::npos; };
        job.limit = std::chrono::seconds(3);
        job.grace = std::chrono::seconds(1);
        const bool stuck = c.stuckInKnownFault;
        job.stuckInKnownFault = [stuck](pid_t, std::string&) { return stuck; };
        const SHostRun run = runRealHost(job);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.log;
        EXPECT_EQ(run.runs, c.runsMade) << c.what;
    }
}

// Excerpts of gdb's stacks of a hung Ardour 7.3 exporter.
const char* const kButler = R"gdb(Thread 23 (Thread 0x7fbc59d906c0 (LWP 7430) "butler"):
#0  syscall () at ../sysdeps/unix/sysv/linux/x86_64/syscall.S:38
#2  0x00007fbc7c1307d8 in ARDOUR::Session::butler_transport_work(bool) () at /usr/lib/ardour7/libardour.so.3
)gdb";
const char* const kMainStartingExport = R"gdb(
Thread 1 (Thread 0x7fbc75e54bc0 (LWP 7357) "ardour7-export"):
#0  syscall () at ../sysdeps/unix/sysv/linux/x86_64/syscall.S:38
#1  0x00007fbc7af8e57f in g_cond_wait () at /lib/x86_64-linux-gnu/libglib-2.0.so.0
#2  0x00007fbc7bb25f4e in ARDOUR::Butler::wait_until_finished() () at /usr/lib/ardour7/libardour.so.3
#3  0x00007fbc7c0c1adc in ARDOUR::Session::start_audio_export(long, bool, bool) () at /usr/lib/ardour7/libardour.so.3
#4  0x00007fbc7bbce8ec in ARDOUR::ExportHandler::do_export() () at /usr/lib/ardour7/libardour.so.3
)gdb";
const char* const kMainExporting = R"gdb(
Thread 1 (Thread 0x7fbc75e54bc0 (LWP 7357) "ardour7-export"):
#0  0x00007fbc7b0ed545 in __GI___clock_nanosleep () at ../sysdeps/unix/sysv/linux/clock_nanosleep.c:48
#4  0x00007fbc7bbce8ec in ARDOUR::ExportHandler::do_export() () at /usr/lib/ardour7/libardour.so.3
)gdb";
const char* const kOurFrame = R"gdb(Thread 9 (Thread 0x7fbc5a4c7bc0 (LWP 7416) "RT-main-(nil)"):
#0  syscall () at ../sysdeps/unix/sysv/linux/x86_64/syscall.S:38
#1  0x00007fbc5a000010 in run () from /tmp/ardour-lv2/quorvala.lv2/quorvala.so
)gdb";

TEST(RealHostRun, ardoursDeadlockStartingAnExportIsToldFromOursByTheStacks)
{
    const struct {
        const char* what;
        std::string stacks;
        bool known;
    } cases[] = {
        {"main thread waits for the butler at the export's start", std::string(kButler) + kMainStartingExport, true},
        {"the export runs", std::string(kButler) + kMainExporting, false},
        {"a thread in our code", std::string(kButler) + kOurFrame + kMainStartingExport, false},
        {"gdb saw nothing", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stacksShowArdourStartingExport(c.stacks, {"quorvala"}), c.known) << c.what;
}

} // namespace
