// Fuzz target: one input is one prepared detail text read by the prepared-text reader.
#include "fuzzkit.h"
#include "import/prepared_txt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "detail.txt");
    bool processing = true;
    static Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
    qint64 seconds = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            seconds += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7;
    });
    loader.LoadDetail(path);
    return 0;
}
