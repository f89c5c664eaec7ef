// Fuzz target: one input is one MTS bill page read by both HTML readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.html"),
                      {"МТС: HTML (вариант 1)", "МТС: HTML (вариант 2)"});
    return 0;
}
