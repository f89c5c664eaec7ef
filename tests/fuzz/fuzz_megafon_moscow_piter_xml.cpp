// Fuzz target: one XML bill read by the Megafon Moscow and St Petersburg reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xml"), {"Мегафон: Москва и С.Петербург"});
    return 0;
}
