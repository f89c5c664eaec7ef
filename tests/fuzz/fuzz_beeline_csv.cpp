// Fuzz target: one input is one BeeLine detail or charges text read by the CSV reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.csv"),
                      {"БиЛайн: детализация или абон.плата"});
    return 0;
}
