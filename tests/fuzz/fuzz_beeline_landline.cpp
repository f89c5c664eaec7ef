// Fuzz target: one input is one BeeLine land-line detail text.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.txt"), {"БиЛайн: Стационарные"});
    return 0;
}
