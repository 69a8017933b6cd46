#pragma once
// --vary SEED: a restless host for soak runs. Every block gets a new size
// (1 to the announced maximum, --block), and every one to eight blocks one
// parameter, chosen at random, gets a random value in 0..1. Seeded, so a run
// can be repeated.
#include <cstdint>
#include <random>

class CRunVariation {
public:
    CRunVariation(uint32_t seed, int maxBlock, int numParams)
        : random(seed), blockSize(1, maxBlock), parameter(0, numParams > 0 ? numParams - 1 : 0), gap(1, 8) {
        blocksToChange = gap(random);
    }

    int nextBlock() { return blockSize(random); }

    // True when a parameter changes before the next block.
    bool nextParameter(int& index, float& value) {
        if (--blocksToChange > 0) return false;
        blocksToChange = gap(random);
        index = parameter(random);
        value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        ++changes;
        return true;
    }

    long long changes = 0;

private:
    std::mt19937 random;
    std::uniform_int_distribution<int> blockSize, parameter, gap;
    int blocksToChange;
};
