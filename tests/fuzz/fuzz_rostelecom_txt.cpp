// Fuzz target: one printed text bill, read by each of the three Rostelecom text readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.txt"),
                      {"Ростелеком: TXT (вариант 1)", "Ростелеком: TXT (вариант 2)",
                       "Ростелеком: TXT (вариант 3)"});
    return 0;
}
