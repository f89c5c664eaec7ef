// Fuzz target: one file read by the Megafon Caucasus reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, zipped ? "detail.zip" : "detail.html"),
                      {"Мегафон: Кавказ"});
    return 0;
}
