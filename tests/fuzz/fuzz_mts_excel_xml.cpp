// Fuzz target: one input is one MTS bill in the XML form of Excel.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xls"), {"МТС: Excel"});
    return 0;
}
