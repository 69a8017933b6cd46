#pragma once
// Linked into a test executable, replaces the global allocation functions
// with counting ones: the allocations and frees made between a start and a
// stop. An executable that exports its symbols also counts those of the
// modules it loads.
// Only those of the calling thread with onThisThreadOnly.
void startCountingAllocations(bool onThisThreadOnly = false);
long stopCountingAllocations(); // the count since the start
