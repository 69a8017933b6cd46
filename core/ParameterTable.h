#pragma once
// An effect's parameter table: each row the only description of one
// parameter. Every face, the build tools' data, the presets and qvhost derive
// what they show from these rows.
//
// A parameter's value is normalised (what the effect stores and the VST 2.4
// face carries) or plain (the units the effect shows: ms, dB, %); the row's
// mapping converts between the two.
#include <cstddef>
#include <cstdint>

enum class EParameterKind : uint8_t {
    kUserValue, // a continuous value the user sets
    kSwitch,    // off (0) or on (1)
    kChoice,    // one of a few whole values
    kMeter,     // written by the effect, read-only for hosts
};

// How a normalised value v maps to the plain value.
enum class EUnitMapping : uint8_t {
    kLinear,   // plain = scale * v + offset
    kDecibels, // plain = 20 log10(scale * v + offset)
    kWindowMs, // v sets a count of samples from scale (the shortest) up to
               // one second at the rate, shown in milliseconds at the rate
    kMeter,    // a two-piece meter scale, level `scale` at 0.5 and `offset`
               // at 1.0, shown in dB
};

// The faces a parameter appears in.
enum EFace : uint8_t {
    kFaceVst2 = 1 << 0,
    kFaceLv2 = 1 << 1,
    kFaceVst3 = 1 << 2,
    kFaceClap = 1 << 3,
    kEveryFace = kFaceVst2 | kFaceLv2 | kFaceVst3 | kFaceClap,
};

struct SParameter {
    uint32_t id;        // stable across releases in every face; never reused
    const char* symbol; // short ASCII key, stable across releases
    const char* name;   // shown to the user
    const char* unit;   // "-" for none
    EParameterKind kind;
    EUnitMapping mapping;
    double scale, offset;
    float defaultNormalised;
    float top; // meters: the top of their plain range (their floor is kMeterFloor)
    uint8_t faces;
    uint8_t group; // the editor's section the row shows in, in order from 0
    // What a state saved before the parameter existed gives it: the value
    // that keeps that state's sound.
    float legacyNormalised = defaultNormalised;
    // The effect's setter does work that the audio thread must not (it may
    // wait for a lock or allocate): a face hands a change that reaches it on
    // the audio thread over to its main thread instead of setting it there.
    bool setOffAudioThread = false;
    // Texts that stand for values, null-terminated; null: none. A choice's
    // texts name its plain values 0, 1, ...; a user value with a text there
    // reads as labels[0] ("off") in the bottom half unit of its range, the
    // rest of the range is numbers.
    const char* const* labels = nullptr;

    // Derived from the above; the plain range at the description's reference rate.
    bool meter = kind == EParameterKind::kMeter;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
};

// Where a meter's plain range starts: "-oo" reads as this.
constexpr float kMeterFloor = -120.0f;

// A table whose rows a build can rely on: ids ascending and distinct, each
// kind one the faces know with the mapping it needs, meters with a top.
// Checked at compile time by the table's author.
constexpr bool isSoundRow(const SParameter& p)
{
    switch (p.kind) {
    case EParameterKind::kMeter:
        return p.mapping == EUnitMapping::kMeter && p.scale > 0 && p.offset > p.scale && p.top > kMeterFloor;
    case EParameterKind::kChoice: // plain values 0 .. scale, one text each (choiceCount: held by a test)
        return p.mapping == EUnitMapping::kLinear && p.offset == 0.0 && p.scale >= 1.0 &&
               p.scale == double(int32_t(p.scale)) && p.faces != 0;
    case EParameterKind::kUserValue:
    case EParameterKind::kSwitch:
        return p.mapping != EUnitMapping::kMeter && p.faces != 0;
    }
    return false;
}

template <std::size_t N>
constexpr bool isSoundTable(const SParameter (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!isSoundRow(rows[i]) || !rows[i].symbol || !rows[i].name || !rows[i].unit)
            return false;
        if (i > 0 && rows[i].id <= rows[i - 1].id)
            return false;
    }
    return true;
}

// A choice's count of values (0 for other kinds).
int32_t choiceCount(const SParameter& p);
// The text that stands for a plain value, or null when it reads as a number.
const char* labelFor(const SParameter& p, double plain);
// The plain value a text names (leading spaces skipped, the whole text
// otherwise); false when it names none.
bool plainForLabel(const SParameter& p, const char* text, double& plain);

// Fills a row's derived fields at a rate.
SParameter derived(const SParameter& row, double rate);

// The normalised value for a plain value at a sample rate. A meter at or
// below its floor (what a meter port reads at silence) gives 0.
float normalisedFor(const SParameter& p, float plain, double rate);
float normalisedOf(const SParameter& p, double plain, double rate);
// The plain value for a normalised one; a meter at silence gives minus
// infinity. plainOf keeps double precision: a normalised value goes there
// and back unchanged (the window length: to the same count of samples).
float unitsFor(const SParameter& p, float normalised, double rate);
double plainOf(const SParameter& p, float normalised, double rate);
// The plain range a value may take at any rate (the window's shortest
// length shrinks with the rate).
void plainBounds(const SParameter& p, double& lowest, double& highest);
