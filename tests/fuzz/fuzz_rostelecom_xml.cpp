// Fuzz target: one input is one Rostelecom XML bill; every error of the reader leaves
// LoadDetail, which is an answer.
#include "fuzzkit.h"
#include "readers/rostelecom/xml.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "bill.xml");
    bool processing = true;
    static Korimo::Loaders::Rostelecom::XML::TLoader loader;
    qint64 sum = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            sum += rec->Duration + rec->Abonent.size() + rec->Cost.Raw() % 7;
    });
    try {
        loader.LoadDetail(path);
    } catch (const std::exception &) {
        // a refused bill is an answer
    }
    return 0;
}
