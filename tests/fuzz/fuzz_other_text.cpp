// Fuzz target: one call list read by the Comstar, both MTT-800 and the Skype text readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "calls.txt"),
                      {"Комстар", "МТТ-800 (вариант 1)", "МТТ-800 (вариант 2)",
                       "Skype (одиночная)"});
    return 0;
}
