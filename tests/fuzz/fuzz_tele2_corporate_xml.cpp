// Fuzz target: one input is one corporate XML bill read by the Tele2 corporate reader.
#include "fuzzkit.h"
#include "readers/tele2/corporate_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "bill.xml");
    bool processing = true;
    // One reader object for every input, as the load window keeps it.
    static Korimo::Loaders::Tele2::Corporate_XML::TLoader loader;
    qint64 sum = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int percent) {
        if (rec)
            sum += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7 + percent;
    });
    loader.LoadDetail(path);
    return 0;
}
