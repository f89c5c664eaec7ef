// Fuzz target: one workbook, read by both Rostelecom workbook readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xls"),
                      {"Ростелеком: Excel (вариант 1)", "Ростелеком: Excel (вариант 2)"});
    return 0;
}
