// Fuzz target: one file read by each Megafon Moscow HTML reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, zipped ? "detail.zip" : "detail.html"),
                      {"Мегафон: Москва (вариант 1)", "Мегафон: Москва (вариант 2)",
                       "Мегафон: Москва (вариант 3)", "Мегафон: Москва (вариант 4)",
                       "Мегафон: Москва (вариант 5)"});
    return 0;
}
