#pragma once
// The --plot picture: what the plug-in reported over the run, one panel per
// unit (the parameters' labels: LUFS, dBTP, dB, ...), time in seconds on the
// x axis, drawn with cairo into a PNG. A value is the number the plug-in
// displays for it ("-oo" is minus infinity, drawn at the panel's floor);
// a parameter whose display is no number is drawn as its normalised value.
// Each series keeps at most kMaxBuckets time buckets (lowest, highest and
// last value), so memory stays small however long the run.
#include "host/AutomationLog.h"
#include "host/PluginModule.h"

#include <map>
#include <string>
#include <vector>

class CPlotWriter {
public:
    static constexpr int kWidth = 1000;
    static constexpr int kTitleHeight = 40;
    static constexpr int kPanelHeight = 220;
    static constexpr int kAxisHeight = 50;
    static constexpr size_t kMaxBuckets = 4096;

    // After a block that ended at `seconds`: the parameters it automated.
    void addBlock(double seconds, CAutomationLog& log, const CPluginModule& plugin);
    // One value a plug-in reported as a number in its unit (a CLAP plug-in's).
    void addValue(int index, const std::string& name, const std::string& unit, double seconds, float value);
    // The number of panels the picture will have.
    size_t panelCount() const;
    // False with a one-line reason.
    bool write(const std::string& path, const std::string& title, std::string& error) const;

    // The picture's height for a number of panels.
    static int heightFor(size_t panels) { return kTitleHeight + static_cast<int>(panels) * kPanelHeight + kAxisHeight; }

private:
    struct SBucket {
        float low, high, last;
    };
    struct SSeries {
        std::string name, unit;
        std::vector<SBucket> buckets; // bucket i covers [i, i + 1) * bucketSeconds
    };
    std::vector<std::string> units() const; // one per panel, in parameter order
    void add(SSeries& s, double seconds, float value);
    void halveBuckets();

    std::map<int, SSeries> series; // by parameter index
    double bucketSeconds = 0.01;
    double endSeconds = 0.0;
};
