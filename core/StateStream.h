#pragma once
// The little-endian words and byte runs of the faces' state streams: writing
// them, and reading a stream front to back, where any read past its end
// fails rather than reading beyond it.
#include <cstddef>
#include <cstdint>
#include <string>

inline void putU32(std::string& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((v >> shift) & 0xff));
}

inline void putU64(std::string& out, uint64_t v)
{
    putU32(out, uint32_t(v));
    putU32(out, uint32_t(v >> 32));
}

class CStateReader {
public:
    explicit CStateReader(const std::string& bytes) : stream(bytes) {}
    bool u32(uint32_t& v)
    {
        if (stream.size() - at < 4)
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(stream[at + size_t(i)]);
        at += 4;
        return true;
    }
    bool u64(uint64_t& v)
    {
        uint32_t low = 0, high = 0;
        if (stream.size() - at < 8)
            return false;
        u32(low);
        u32(high);
        v = uint64_t(high) << 32 | low;
        return true;
    }
    bool bytes(size_t length, std::string& out)
    {
        if (stream.size() - at < length)
            return false;
        out.assign(stream, at, length);
        at += length;
        return true;
    }
    bool atEnd() const { return at == stream.size(); }

private:
    const std::string& stream;
    size_t at = 0;
};
