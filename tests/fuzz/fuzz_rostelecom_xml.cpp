// Fuzz target: one Rostelecom XML bill; every error of the reader leaves LoadDetail, which is an
// answer.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xml"), {"Ростелеком: XML"});
    return 0;
}
