#pragma once
// The --meters file: one row per parameter automated in a block, with its
// last value in that block and the plug-in's display text for it.
#include "host/AutomationLog.h"
#include "host/PluginModule.h"

#include <cstdio>
#include <string>

class CMetersCsv {
public:
    ~CMetersCsv();
    bool open(const std::string& path);
    bool isOpen() const { return file != nullptr; }
    void writeBlock(long long block, long long frameOffset, CAutomationLog& log, const CPluginModule& plugin);
    void writeRow(long long block, long long frameOffset, int index, float value, const std::string& display);
    // False when a write failed.
    bool close();

private:
    std::FILE* file = nullptr;
};
