// Fuzz target: one input is one BeeLine workbook read by the four Excel readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.xls"),
                      {"БиЛайн: Excel (вариант 1)", "БиЛайн: Excel (вариант 2)",
                       "БиЛайн: Excel (вариант 3)", "БиЛайн: Excel (вариант 4)"});
    return 0;
}
