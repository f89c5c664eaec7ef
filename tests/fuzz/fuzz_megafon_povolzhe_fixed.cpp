// Fuzz target: one file read by the three Megafon Volga fixed-column readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "detail.txt"),
                      {"Мегафон: Поволжье (вариант 1)", "Мегафон: Поволжье (MHT-формат)",
                       "Мегафон: Поволжье (TXT-формат)"});
    return 0;
}
