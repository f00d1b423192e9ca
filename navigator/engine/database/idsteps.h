// Ids kept as their steps from the id before: lists whose ids mostly
// rise by little (a module's files, the log of calls) take one or two
// bytes an id where an id took four.
#pragma once

#include <cstdint>

namespace idsteps {

// The longest step written: an id below 2^32 takes at most five bytes.
constexpr unsigned kLongest = 5;

// The step from `before` to `id`: twice the difference, less one when it
// falls, seven bits a byte from the lowest, the top bit set in all but the
// last. Returns the byte after it.
inline uint8_t *put(uint8_t *at, uint32_t before, uint32_t id)
{
    uint32_t step = id - before;
    uint32_t zigzag = (step << 1) ^ uint32_t(-(step >> 31));
    while (zigzag >= 0x80) {
        *at++ = uint8_t(zigzag | 0x80);
        zigzag >>= 7;
    }
    *at++ = uint8_t(zigzag);
    return at;
}

// The id a step read at `at` leads to from `before`; `at` moves past it.
inline uint32_t read(const uint8_t *&at, uint32_t before)
{
    uint32_t zigzag = 0;
    for (unsigned shift = 0;; shift += 7) {
        uint8_t byte = *at++;
        zigzag |= uint32_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    return before + ((zigzag >> 1) ^ uint32_t(-(zigzag & 1)));
}

}  // namespace idsteps
