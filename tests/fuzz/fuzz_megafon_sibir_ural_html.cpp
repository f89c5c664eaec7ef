// Fuzz target: one file, a page or a zip archive, read by the Megafon Siberia and Urals readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, zipped ? "detail.zip" : "detail.html"),
                      {"Мегафон: Сибирь", "Мегафон: Урал"});
    return 0;
}
