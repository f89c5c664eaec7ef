// Fuzz target: one text read by both Kievstar readers (the call list and the report).
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "calls.txt"),
                      {"Киевстар (csv)", "Киевстар (txt)"});
    return 0;
}
