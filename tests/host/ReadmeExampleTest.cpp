// The README's example run is the real output of the commands it shows:
// each "$ qvhost ..." line of the block runs in a scratch folder, and the
// lines that follow must be what it printed, but for the figures of time.
#include "QvhostRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// The fenced block of the README that starts with the demo command.
std::vector<std::string> readmeExample() {
    std::ifstream readme(QV_README_PATH);
    std::stringstream text;
    text << readme.rdbuf();
    const std::vector<std::string> all = lines(text.str());
    std::vector<std::string> block;
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == "```" && all[i + 1].rfind("$ qvhost --demo ", 0) == 0) {
            for (size_t k = i + 1; k < all.size() && all[k] != "```"; ++k)
                block.push_back(all[k]);
            break;
        }
    return block;
}

// Times differ from run to run; everything else must not. On the lines of
// times each number ("8.959", "670") becomes "#".
std::string withoutTimes(const std::string& line) {
    if (line.rfind("  processing ", 0) != 0 && line.rfind("  wall time ", 0) != 0)
        return line;
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i]));
        const bool inNumber = digit || (line[i] == '.' && !out.empty() && out.back() == '#' && i + 1 < line.size() &&
                                        std::isdigit(static_cast<unsigned char>(line[i + 1])));
        if (!inNumber)
            out += line[i];
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}

TEST(ReadmeExample, IsTheRealOutputOfItsCommands) {
    const std::vector<std::string> block = readmeExample();
    ASSERT_FALSE(block.empty()) << "no example block in " << QV_README_PATH;
    CQvhostRunner host;
    std::vector<std::string> shown, printed;
    for (const std::string& line : block) {
        if (line.rfind("$ qvhost ", 0) != 0) {
            shown.push_back(withoutTimes(line));
            continue;
        }
        std::vector<std::string> args;
        std::istringstream words(line.substr(9));
        for (std::string word; words >> word;)
            args.push_back(word == "~/.vst/quorvala.so" ? QV_QUORVALA_PATH
                           : word.find(".wav") != std::string::npos ? host.path(word)
                                                                    : word);
        SRunResult r = host.run(args);
        ASSERT_EQ(r.exitCode, 0) << line << "\n" << r.err;
        for (std::string out : lines(r.out)) {
            for (size_t at; (at = out.find(host.folder() + "/")) != std::string::npos;)
                out.erase(at, host.folder().size() + 1);
            printed.push_back(withoutTimes(out));
        }
    }
    EXPECT_EQ(shown, printed);
}

}  // namespace
