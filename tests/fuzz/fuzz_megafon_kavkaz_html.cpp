// Fuzz target: one input is one file read by the Megafon reader Kavkaz_HTML.
#include "fuzzkit.h"
#include "readers/megafon/kavkaz_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    const QString path = FuzzKit::AsFile(data, size, zipped ? "detail.zip" : "detail.html");
    bool processing = true;
    static Korimo::Loaders::Megafon::Kavkaz_HTML::TLoader loader;
    qint64 seconds = 0;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            seconds += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7;
    });
    try {
        loader.LoadDetail(path);
    } catch (const std::exception &) {
        // The reader's own way of reporting a bad file.
    }
    return 0;
}
