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

class Package : public ::testing::Test {
protected:
    Package() {
        char pattern[] = "/tmp/qv-package-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a scratch folder");
        dir = pattern;
    }
    ~Package() override { sh("rm -rf '" + dir + "'"); }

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

    std::string dir;
};

TEST_F(Package, InstallPutsThePluginAndQvhostUnderThePrefix) {
    SCommand install = sh(QV_CMAKE " --install '" + kBuild + "' --prefix '" + dir + "/p'");
    ASSERT_EQ(install.exitCode, 0) << install.out;
    EXPECT_EQ(sh("cd '" + dir + "/p' && find . -type f | sort").out, "./bin/qvhost\n./lib/lv2/quorvala.lv2/manifest.ttl\n./lib/lv2/quorvala.lv2/presets.ttl\n"
              "./lib/lv2/quorvala.lv2/quorvala.so\n"
              "./lib/lv2/quorvala.lv2/quorvala.ttl\n./lib/vst/quorvala.so\n");
    expectWorking(dir + "/p", "/lib");
}

TEST_F(Package, DebianPackageHoldsBothAndDependsOnWhatTheyLink) {
    SCommand pack = sh("cd '" + kBuild + "' && " QV_CPACK " -G DEB -B '" + dir + "/deb'");
    ASSERT_EQ(pack.exitCode, 0) << pack.out;
    const std::string arch = lines(sh("dpkg --print-architecture").out).at(0);
    const std::string deb = dir + "/deb/quorvala_" QV_VERSION "_" + arch + ".deb";

    EXPECT_EQ(sh("dpkg-deb -f '" + deb + "' Package Version Section").out,
              "Package: quorvala\nVersion: " QV_VERSION "\nSection: sound\n");
    std::set<std::string> depends;
    std::istringstream list(sh("dpkg-deb -f '" + deb + "' Depends").out);
    for (std::string entry; std::getline(list, entry, ',');) {
        entry = entry.substr(entry.find_first_not_of(' '));
        depends.insert(entry.substr(0, entry.find_first_of(" \n")));
    }
    for (const char* package : {"libcairo2", "libx11-6", "libsndfile1", "libebur128-1", "fonts-liberation"})
        EXPECT_TRUE(depends.count(package)) << package << " missing from Depends";

    std::vector<std::string> files;
    for (const std::string& line : lines(sh("dpkg-deb -c '" + deb + "'").out))
        if (line[0] == '-')
            files.push_back(line.substr(line.rfind(' ') + 1));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"./usr/bin/qvhost", "./usr/lib/lv2/quorvala.lv2/manifest.ttl",
                                               "./usr/lib/lv2/quorvala.lv2/presets.ttl",
                                               "./usr/lib/lv2/quorvala.lv2/quorvala.so",
                                               "./usr/lib/lv2/quorvala.lv2/quorvala.ttl", "./usr/lib/vst/quorvala.so"}));

    ASSERT_EQ(sh("dpkg-deb -x '" + deb + "' '" + dir + "/root'").exitCode, 0);
    expectWorking(dir + "/root/usr", "/lib");

    for (const char* binary :
         {"/root/usr/bin/qvhost", "/root/usr/lib/vst/quorvala.so", "/root/usr/lib/lv2/quorvala.lv2/quorvala.so"})
        for (const std::string& line : lines(sh("readelf -d '" + dir + binary + "'").out)) {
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

}  // namespace
