#pragma once
// What the CLAP runs share: messages, the ports qvhost feeds, the
// automation lanes and the texts of the plug-in's output values.
#include "host/ClapModule.h"
#include "host/HostOptions.h"

#include <string>
#include <vector>

// Every message of the CLAP runs goes out here, as "qvhost: MESSAGE"; returns 1.
int clapFail(const std::string& message);

// The ports qvhost feeds: the main input and output (the ones flagged main,
// else the first), and the sidechain, the first other input; -1 for none.
struct SClapPorts {
    int mainIn = -1, mainOut = -1, side = -1;
};
// False with a one-line reason when the plug-in cannot take the files.
bool chooseClapPorts(const CClapModule& plugin, const std::string& path, int inputChannels, int sideChannels,
                     SClapPorts& ports, std::string& error);

// --automate lanes as plain values of CLAP parameters.
class CClapLanes {
public:
    // Finds each lane's parameter; false with a one-line reason.
    bool resolve(const CClapModule& plugin, const std::vector<SAutomationLane>& lanes, double length,
                 std::string& error);
    // Every lane's value at position (0 is the run's start), as events at offset 0.
    void add(double position, std::vector<SClapValue>& events) const;
    struct SLane {
        const SClapParameter* parameter;
        SAutomationLane lane;
    };
    const std::vector<SLane>& lanes() const { return resolved; }

private:
    std::vector<SLane> resolved;
    double length = 0.0;
};

// The unit of a value's text: what follows its number ("-23.46 LUFS": "LUFS").
std::string unitOfText(const std::string& text);
