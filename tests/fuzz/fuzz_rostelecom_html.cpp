// Fuzz target: one Rostelecom HTML bill.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.html"), {"Ростелеком: HTML"});
    return 0;
}
