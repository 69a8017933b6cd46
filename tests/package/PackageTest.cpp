// The product as a clean machine gets it: `cmake --install` into a prefix,
// and the Debian package from `cpack -G DEB`, read with dpkg-deb, unpacked
// into a scratch folder (never into this machine's /usr) and run from there.
// Every library the two binaries link must come from a package the
// package depends on: dpkg's own database says which package holds each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <stdexcept>
#include <sys/wait.h>

namespace {

const std::string kBuild = QV_BUILD_DIR;

struct SCommand {
    int exitCode;
    std::string out;  // with standard error
};

SCommand sh(const std::string& command) {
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

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The plug-in loads in the qvhost beside it and tells who it is.
void expectWorking(const std::string& root, const std::string& lib) {
    SCommand version = sh(root + "/bin/qvhost --version");
    EXPECT_EQ(version.exitCode, 0) << version.out;
    EXPECT_EQ(version.out, "qvhost " QV_VERSION "\n");
    SCommand info = sh(root + "/bin/qvhost --info " + root + lib + "/vst/quorvala.so");
    EXPECT_EQ(info.exitCode, 0) << info.out;
    EXPECT_NE(info.out.find("effect         Quorvala"), std::string::npos) << info.out;
    SCommand lv2 = sh("LV2_PATH='" + root + lib + "/lv2' lv2ls");
    EXPECT_EQ(lv2.out, "urn:tervane:quorvala\n") << "the LV2 bundle where hosts look";
}

const std::vector<std::string> kShippedFiles = {
    "bin/qvhost",
    "lib/clap/quorvala.clap",
    "lib/lv2/quorvala.lv2/manifest.ttl",
    "lib/lv2/quorvala.lv2/presets.ttl",
    "lib/lv2/quorvala.lv2/quorvala.so",
    "lib/lv2/quorvala.lv2/quorvala.ttl",
    "lib/vst/quorvala.so",
    "lib/vst3/quorvala.vst3/Contents/x86_64-linux/quorvala.so",
    "share/doc/quorvala/changelog.gz",
    "share/doc/quorvala/copyright",
    "share/man/man1/qvhost.1.gz",
};

std::string scratchFolder() {
    char pattern[] = "/tmp/qv-package-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

bool have(const char* tool) {
    return sh(std::string("command -v ") + tool).exitCode == 0;
}

class Package : public ::testing::Test {
protected:
    Package() : dir(scratchFolder()) {}
    ~Package() override { sh("rm -rf '" + dir + "'"); }
    std::string dir;
};

TEST_F(Package, InstallPutsThePluginAndQvhostUnderThePrefix) {
    SCommand install = sh(QV_CMAKE " --install '" + kBuild + "' --prefix '" + dir + "/p'");
    ASSERT_EQ(install.exitCode, 0) << install.out;
    EXPECT_EQ(lines(sh("cd '" + dir + "/p' && find . -type f | sort | cut -c3-").out), kShippedFiles);
    expectWorking(dir + "/p", "/lib");

    // The README's uninstall steps: the manifest's files, then the folders
    // of our own that they leave empty.
    const std::string p = dir + "/p";
    SCommand remove = sh("xargs rm < '" + kBuild + "/install_manifest.txt' && rmdir '" + p +
                         "/lib/lv2/quorvala.lv2' '" + p + "/lib/vst3/quorvala.vst3/Contents/x86_64-linux' '" + p +
                         "/lib/vst3/quorvala.vst3/Contents' '" + p + "/lib/vst3/quorvala.vst3' '" + p +
                         "/share/doc/quorvala'");
    EXPECT_EQ(remove.exitCode, 0) << remove.out;
    EXPECT_EQ(sh("find '" + p + "' -name '*quorvala*' -o -type f").out, "") << "left behind";
}

// The package, made once for the tests that read it.
class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(scratchFolder());
        SCommand pack = sh("cd '" + kBuild + "' && " QV_CPACK " -G DEB -B '" + *dir + "/deb'");
        const std::string arch = lines(sh("dpkg --print-architecture").out).at(0);
        deb = new std::string(*dir + "/deb/quorvala_" QV_VERSION "_" + arch + ".deb");
        packed = pack.exitCode == 0 && sh("test -f '" + *deb + "'").exitCode == 0;
        if (!packed)
            std::fprintf(stderr, "%s\n", pack.out.c_str());
    }
    static void TearDownTestSuite() {
        sh("rm -rf '" + *dir + "'");
        delete dir;
        delete deb;
    }
    void SetUp() override { ASSERT_TRUE(packed) << "cpack -G DEB failed"; }

    static std::string *dir, *deb;
    static bool packed;
};
std::string *DebianPackage::dir, *DebianPackage::deb;
bool DebianPackage::packed;

TEST_F(DebianPackage, HoldsBothFacesAndQvhostAndDependsOnWhatTheyLink) {
    EXPECT_EQ(sh("dpkg-deb -f '" + *deb + "' Package Version Section Maintainer").out,
              "Package: quorvala\nVersion: " QV_VERSION "\nSection: sound\n"
              "Maintainer: Tervane <packages@tervane.example>\n");
    std::set<std::string> depends;
    std::istringstream list(sh("dpkg-deb -f '" + *deb + "' Depends").out);
    for (std::string entry; std::getline(list, entry, ',');) {
        entry = entry.substr(entry.find_first_not_of(' '));
        depends.insert(entry.substr(0, entry.find_first_of(" \n")));
    }
    for (const char* package : {"libcairo2", "libx11-6", "libsndfile1", "libebur128-1", "fonts-liberation"})
        EXPECT_TRUE(depends.count(package)) << package << " missing from Depends";

    std::vector<std::string> files;
    for (const std::string& line : lines(sh("dpkg-deb -c '" + *deb + "'").out))
        if (line[0] == '-')
            files.push_back(line.substr(line.rfind(' ') + 1));
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected;
    for (const std::string& file : kShippedFiles)
        expected.push_back("./usr/" + file);
    EXPECT_EQ(files, expected);

    const std::string root = *dir + "/root";
    ASSERT_EQ(sh("dpkg-deb -x '" + *deb + "' '" + root + "'").exitCode, 0);
    expectWorking(root + "/usr", "/lib");

    for (const char* binary : {"/usr/bin/qvhost", "/usr/lib/vst/quorvala.so", "/usr/lib/lv2/quorvala.lv2/quorvala.so",
                               "/usr/lib/vst3/quorvala.vst3/Contents/x86_64-linux/quorvala.so",
                               "/usr/lib/clap/quorvala.clap"})
        for (const std::string& line : lines(sh("readelf -d '" + root + binary + "'").out)) {
            const size_t open = line.find("(NEEDED)") == std::string::npos ? std::string::npos : line.find('[');
            if (open == std::string::npos)
                continue;
            const std::string soname = line.substr(open + 1, line.find(']') - open - 1);
            bool covered = false;
            for (const std::string& owner : lines(sh("dpkg -S '*/" + soname + "'").out)) {
                std::istringstream names(owner.substr(0, owner.find(": /")));
                for (std::string name; std::getline(names, name, ',');) {
                    name = name.substr(name.find_first_not_of(' '));
                    covered = covered || depends.count(name.substr(0, name.find(':')));
                }
            }
            EXPECT_TRUE(covered) << binary << " links " << soname << ", whose package is not in Depends";
        }
}

// Debian's own checker: no error, no warning, and none of its hardening
// notes (the binaries are fortified, with relocations read-only at load).
TEST_F(DebianPackage, LintianFindsNoErrorOrWarning) {
    if (!have("lintian"))
        GTEST_SKIP() << "lintian is not installed (apt-get install lintian)";
    SCommand lint = sh("lintian --display-info '" + *deb + "'");
    for (const std::string& line : lines(lint.out)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
        EXPECT_EQ(line.find("hardening-"), std::string::npos) << line;
    }
}

TEST_F(DebianPackage, ManualPageRendersEveryOptionOfTheHelp) {
    if (!have("man"))
        GTEST_SKIP() << "man is not installed (apt-get install man-db)";
    const std::string root = *dir + "/man";
    ASSERT_EQ(sh("dpkg-deb -x '" + *deb + "' '" + root + "'").exitCode, 0);
    const std::string page = root + "/usr/share/man/man1/qvhost.1.gz";
    SCommand warnings = sh("MANWIDTH=80 man --warnings -l '" + page + "' 2>&1 >/dev/null");
    EXPECT_EQ(warnings.out, "") << "groff warns";
    SCommand shown = sh("MANWIDTH=80 man -l '" + page + "' 2>/dev/null");
    ASSERT_EQ(shown.exitCode, 0);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
        EXPECT_NE(shown.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    for (const std::string& line : lines(sh(root + "/usr/bin/qvhost --help").out))
        if (line.rfind("  -", 0) == 0) {
            const std::string option = line.substr(2, line.find(' ', 2) - 2);
            EXPECT_NE(shown.out.find("\n       " + option), std::string::npos) << option << " is not in the page";
        }
}

// Nothing of the package stays after dpkg -r: no file, and no state "rc",
// which a package keeps only for conffiles or a postrm. Installed with dpkg
// into a scratch root of its own, never into this machine's.
TEST_F(DebianPackage, RemovingItLeavesNothing) {
    const std::string control = sh("dpkg-deb --ctrl-tarfile '" + *deb + "' | tar -t | sort").out;
    EXPECT_EQ(control, "./\n./control\n./md5sums\n") << "no maintainer scripts, no conffiles";

    const std::string root = *dir + "/installed";
    const std::string dpkg = "dpkg --root='" + root + "' --force-not-root --force-depends";
    ASSERT_EQ(sh("mkdir -p '" + root + "/var/lib/dpkg/info' '" + root + "/var/lib/dpkg/updates' && touch '" + root +
                 "/var/lib/dpkg/status'").exitCode, 0);
    SCommand install = sh(dpkg + " -i '" + *deb + "'");
    ASSERT_EQ(install.exitCode, 0) << install.out;
    EXPECT_EQ(sh("test -f '" + root + "/usr/lib/vst/quorvala.so'").exitCode, 0);
    if (have("man")) {
        SCommand man = sh("MANWIDTH=80 man --manpath='" + root + "/usr/share/man' qvhost 2>&1");
        EXPECT_NE(man.out.find("qvhost - run a VST 2.4 plug-in"), std::string::npos) << "man qvhost:\n" << man.out;
    }
    SCommand remove = sh(dpkg + " -r quorvala");
    ASSERT_EQ(remove.exitCode, 0) << remove.out;
    EXPECT_NE(sh(dpkg + " -s quorvala").exitCode, 0) << "still known to dpkg";
    EXPECT_EQ(sh("cd '" + root + "' && find . -path ./var/lib/dpkg -prune -o -print | sort").out, ".\n./var\n./var/lib\n");
}

}  // namespace
