// Fuzz target: one file read by the Megafon St Petersburg (variant 2) and Volga (variant 3)
// readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "detail.html"),
                      {"Мегафон: С.Петербург (вариант 2)", "Мегафон: Поволжье (вариант 3)"});
    return 0;
}
