// Fuzz target: one corporate XML bill read by the Tele2 corporate reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xml"), {"Теле2 корпоративная"});
    return 0;
}
