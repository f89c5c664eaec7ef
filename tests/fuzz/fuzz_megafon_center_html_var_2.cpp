// Fuzz target: one input is one file read by the Megafon reader Center_HTML_var_2 (the Far East
// layout too).
#include "fuzzkit.h"
#include "readers/megafon/center_html_var_2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    const QString path = FuzzKit::AsFile(data, size, zipped ? "detail.zip" : "detail.html");
    bool processing = true;
    static Korimo::Loaders::Megafon::Center_HTML_var_2::TLoader loader;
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
