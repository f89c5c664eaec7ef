// Fuzz target: one input is one MTS XML bill read by the SAX reader.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xml"), {"МТС: XML"});
    return 0;
}
