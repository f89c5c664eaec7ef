// The fuzz targets of the replay program built without libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FuzzDriver {

struct TTarget {
    const char *Name;
    int (*Run)(const uint8_t *data, size_t size);
};

// Every target linked in, in the order of their files.
const std::vector<TTarget> &Targets();

} // namespace FuzzDriver
