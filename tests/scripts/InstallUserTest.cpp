// scripts/install-user.sh, which scripts/run.sh calls, into a scratch home:
// the four faces and qvhost land where hosts and the shell look, the LV2
// copy is the whole bundle (lilv finds its presets and no file missing),
// and --remove takes every copy away again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct SCommand {
    int exitCode;
    std::string out; // with standard error
};

SCommand sh(const std::string& command)
{
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

const char* const kCopies[] = {
    "vst/quorvala.so",
    "lv2/quorvala.lv2/manifest.ttl",
    "lv2/quorvala.lv2/quorvala.ttl",
    "lv2/quorvala.lv2/presets.ttl",
    "lv2/quorvala.lv2/quorvala.so",
    "vst3/quorvala.vst3/Contents/x86_64-linux/quorvala.so",
    "clap/quorvala.clap",
    "bin/qvhost",
};

const char* const kPresetNames[] = {"Identita", "Komprese 2:1 od -20 dB", "Komprese 4:1 od -20 dB",
                                    "Limiter -1 dB", "Expander 1:2 pod -40 dB", "Brana -45 dB"};

class InstallUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv-install-user-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override { sh("rm -rf '" + home + "'"); }

    // The script with every folder in the scratch home.
    SCommand script(const std::string& arguments)
    {
        return sh("QV_VST_DIR='" + home + "/vst' QV_LV2_DIR='" + home + "/lv2' QV_VST3_DIR='" + home +
                  "/vst3' QV_CLAP_DIR='" + home + "/clap' QV_BIN_DIR='" + home + "/bin' '" QV_SOURCE_DIR
                  "/scripts/install-user.sh' " + arguments);
    }
    std::string home;
};

TEST_F(InstallUser, putsTheFourFacesAndQvhostWhereHostsAndTheShellLook)
{
    const SCommand install = script("'" QV_BUILD_DIR "'");
    ASSERT_EQ(install.exitCode, 0) << install.out;
    for (const char* copy : kCopies)
        EXPECT_EQ(sh("test -f '" + home + "/" + copy + "'").exitCode, 0) << copy << " missing\n" << install.out;
    EXPECT_NE(install.out.find(home + "/bin is not on PATH"), std::string::npos) << install.out;
    const SCommand version = sh("'" + home + "/bin/qvhost' --version");
    EXPECT_EQ(version.exitCode, 0) << version.out;
}

TEST_F(InstallUser, theLv2CopyIsTheWholeBundleWithItsPresets)
{
    if (sh("command -v lv2info").exitCode != 0)
        GTEST_SKIP() << "lv2info is missing (Debian package lilv-utils, scripts/setup.sh --test installs it)";
    // A file of an older build inside the bundle goes with the old bundle.
    sh("mkdir -p '" + home + "/lv2/quorvala.lv2' && touch '" + home + "/lv2/quorvala.lv2/stale.ttl'");
    ASSERT_EQ(script("'" QV_BUILD_DIR "'").exitCode, 0);
    EXPECT_NE(sh("test -e '" + home + "/lv2/quorvala.lv2/stale.ttl'").exitCode, 0);

    const SCommand info = sh("LV2_PATH='" + home + "/lv2' lv2info urn:tervane:quorvala");
    ASSERT_EQ(info.exitCode, 0) << info.out;
    EXPECT_EQ(info.out.find("failed to open"), std::string::npos) << info.out;
    const size_t presets = info.out.find("Presets:");
    ASSERT_NE(presets, std::string::npos) << info.out;
    for (const char* name : kPresetNames)
        EXPECT_NE(info.out.find(std::string(name) + "\n", presets), std::string::npos) << name << "\n" << info.out;
}

TEST_F(InstallUser, removeTakesEveryCopyAwayAndLeavesNoBundleFolder)
{
    ASSERT_EQ(script("'" QV_BUILD_DIR "'").exitCode, 0);
    const SCommand remove = script("--remove");
    ASSERT_EQ(remove.exitCode, 0) << remove.out;
    EXPECT_EQ(sh("find '" + home + "' -mindepth 2").out, "") << "left behind";
    EXPECT_EQ(script("--remove").exitCode, 0) << "removing twice is no error";
}

TEST_F(InstallUser, aBuildWithoutTheFacesIsRefusedBeforeAnythingIsCopied)
{
    const SCommand install = script("'" + home + "/no-build'");
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_NE(install.out.find("build first"), std::string::npos) << install.out;
    EXPECT_EQ(sh("find '" + home + "' -mindepth 1 -not -name no-build").out, "");
}

} // namespace
