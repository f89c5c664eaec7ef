// Fuzz target: one input is one UTF-16 call list read by the Tele2 one-number reader.
#include "fuzzkit.h"
#include "readers/tele2/onephone_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "calls.html");
    bool processing = true;
    static Korimo::Loaders::Tele2::OnePhone_HTML::TLoader loader;
    qint64 sum = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int percent) {
        if (rec)
            sum += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7 + percent;
    });
    loader.LoadDetail(path);
    return 0;
}
