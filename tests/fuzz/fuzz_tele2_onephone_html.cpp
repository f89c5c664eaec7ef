// Fuzz target: one UTF-16 call list read by the Tele2 one-number reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.html"), {"Теле2 (один номер)"});
    return 0;
}
