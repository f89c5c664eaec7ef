// Fuzz target: one bill read by the three Skylink readers.
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzKit::LoadWith(FuzzKit::AsFile(data, size, "bill.html"),
                      {"Скайлинк-Москва: Сводный отчет", "Скайлинк: Екатеринбург: TXT",
                       "Скайлинк: Екатеринбург: HTML"});
    return 0;
}
