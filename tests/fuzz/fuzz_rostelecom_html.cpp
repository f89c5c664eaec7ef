// Fuzz target: one input is one Rostelecom HTML bill.
#include "fuzzkit.h"
#include "readers/rostelecom/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "bill.html");
    bool processing = true;
    static Korimo::Loaders::Rostelecom::HTML::TLoader loader;
    qint64 sum = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            sum += rec->Duration + rec->Service.size() + rec->Cost.Raw() % 7;
    });
    loader.LoadDetail(path);
    return 0;
}
