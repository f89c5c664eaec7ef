// Fuzz target: one workbook read by the Goodline and IstLine readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "calls.xls"), {"Гудлайн", "Истлайн"});
    return 0;
}
