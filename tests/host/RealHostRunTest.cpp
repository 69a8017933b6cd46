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
    } cases[] = {
        {"aborts freeing after the job once", {kAbortsAfterTheJob, kDone}, 0, 2},
        {"hangs after the job once", {kHangsAfterTheJob, kDone}, 0, 2},
        {"aborts freeing before the job is complete", {kAbortsBeforeTheJob, kDone}, 134, 1},
        {"crashes otherwise after the job", {kCrashesOtherwiseAfterTheJob, kDone}, 139, 1},
        {"fails after the job", {kFailsAfterTheJob, kDone}, 3, 1},
        {"hangs before the job is complete", {kHangsBeforeTheJob, kDone}, -1, 1},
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
        const SHostRun run = runRealHost(job);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.log;
        EXPECT_EQ(run.runs, c.runsMade) << c.what;
    }
}

} // namespace
