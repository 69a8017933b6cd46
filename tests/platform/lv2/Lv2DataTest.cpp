// The bundle writer takes the version from the effect's description: a
// major.minor.micro gives LV2's minor and micro; anything else writes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/lv2/TurtleWriter.h"

namespace {

class Lv2Data : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv_lv2_data_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        data.uri = "urn:test:effect";
        data.name = data.vendor = "Test";
        data.binary = "effect";
        data.category = "Plugin";
        data.inputs[0] = data.inputs[1] = data.outputs[0] = data.outputs[1] = {"a", "A"};
        data.inputGroup = {"in", "In"};
        data.outputGroup = {"out", "Out"};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string pluginText() const
    {
        std::ifstream in(dir + "/effect.ttl");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir;
    SLv2PluginData data;
};

TEST_F(Lv2Data, aReleaseVersionGivesLv2sMinorAndMicro)
{
    data.version = "3.12.4";
    std::string error;
    ASSERT_TRUE(writeLv2Bundle(data, dir, dir + "/table.cpp", error)) << error;
    const std::string text = pluginText();
    EXPECT_NE(text.find("    lv2:minorVersion 12 ;\n    lv2:microVersion 4 ;\n"), std::string::npos) << text;
}

TEST_F(Lv2Data, aVersionThatIsNoMajorMinorMicroWritesNothing)
{
    for (const char* version : {"", "1.2", "1.2.0.1", "1.x.0", "1.-2.0", "1.2.0 ", " 1.2.0", "1..0"}) {
        data.version = version;
        std::string error;
        EXPECT_FALSE(writeLv2Bundle(data, dir, dir + "/table.cpp", error)) << '"' << version << '"';
        EXPECT_EQ(error, "version \"" + std::string(version) + "\" is no major.minor.micro");
        EXPECT_NE(access((dir + "/manifest.ttl").c_str(), F_OK), 0) << '"' << version << '"';
    }
}

} // namespace
