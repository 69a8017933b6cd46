#pragma once
// qvhost with a CLAP plug-in (PLUGIN.clap): --info, the offline run over
// sound files and --editor, with the options, files and summary of the VST
// runs. Each returns the process exit code.
#include "host/HostOptions.h"

int runClapInfo(const SHostOptions& options);
int runClapOffline(const SHostOptions& options);
int runClapEditor(const SHostOptions& options);
