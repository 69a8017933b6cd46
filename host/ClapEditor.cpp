#include "host/ClapRun.h"
#include "host/ClapRunParts.h"
int runClapEditor(const SHostOptions&) { return clapFail("todo"); }
