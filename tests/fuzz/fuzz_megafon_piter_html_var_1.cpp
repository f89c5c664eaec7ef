// Fuzz target: one file read by the Megafon St Petersburg (variant 1) reader, pre-pass and scan.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "detail.html"),
                      {"Мегафон: С.Петербург (вариант 1)"});
    return 0;
}
