// Fuzz target: one file read by the Megafon Volga (variant 2) reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "detail.html"),
                      {"Мегафон: Поволжье (вариант 2)"});
    return 0;
}
