#pragma once
// `qvhost --demo SECONDS OUT.wav`: a stereo test signal for trying a
// plug-in without a file of one's own.
#include <string>

// 48000 Hz stereo in the output format (outputFormatFor): a 997 Hz tone
// stepping through -40, -30, -20, -12, -6 and -1 dBFS, one step per second,
// repeating.
int writeDemoSignal(double seconds, const std::string& path, int format);
