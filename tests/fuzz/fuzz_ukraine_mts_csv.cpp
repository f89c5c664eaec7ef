// Fuzz target: one Ukrainian MTS corporate bill, read by the full and the summary reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.csv"),
                      {"МТС: Украина (корп.)", "МТС: Украина (корп.) свод"});
    return 0;
}
