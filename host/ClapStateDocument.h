#pragma once
// The editor-state document inside the CLAP state of a Tervane plug-in: the
// CLAP face takes the document (curve, detector, bypass) only with its
// state, a stream tagged "TvCs" whose last field is the document (its u32
// length, then its bytes). qvhost reads the document from a saved state,
// and puts one in by splicing it into the state just saved, so that every
// parameter value stays as the plug-in wrote it.
#include <cstdint>
#include <string>
#include <vector>

struct SClapStateParts {
    std::string head;     // tag, version, unique id: the first 12 bytes
    uint32_t version = 0; // 1: values by index, normalised; 2: by symbol, plain
    std::string values;   // the count and the records, as written
    std::string document;
};

// False when the bytes are no such state.
bool splitClapState(const std::string& bytes, SClapStateParts& parts);
std::string joinClapState(const SClapStateParts& parts);

// A version-1 state of the same effect holding only these values (the
// effect's own normalised ones, by index) and the document: what a factory
// preset sets, applied as the VST face applies it.
std::string clapPresetState(const SClapStateParts& current, const std::vector<std::pair<int32_t, float>>& values,
                            const std::string& document);
