#pragma once
// `qvhost PLUGIN.so IN.wav OUT.wav ...`: runs a sound file through a plug-in
// block by block in the order real hosts use, writes the result, the
// automation CSV and a summary. Returns the process exit code.
#include "host/HostOptions.h"

int runOffline(const SHostOptions& options);
// `qvhost PLUGIN.so --info`.
int runInfo(const SHostOptions& options);
