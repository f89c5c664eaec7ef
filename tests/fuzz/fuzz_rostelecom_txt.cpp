// Fuzz target: one input is one printed text bill, read by each of the three Rostelecom text
// readers.
#include "fuzzkit.h"
#include "readers/rostelecom/txt_var_1.h"
#include "readers/rostelecom/txt_var_2.h"
#include "readers/rostelecom/txt_var_3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace R = Korimo::Loaders::Rostelecom;
    const QString path = FuzzKit::AsFile(data, size, "bill.txt");
    bool processing = true;
    static R::TXT_var_1::TLoader var1;
    static R::TXT_var_2::TLoader var2;
    static R::TXT_var_3::TLoader var3;
    qint64 sum = 0;
    for (Korimo::Loaders::TCustomLoader *loader :
         {static_cast<Korimo::Loaders::TCustomLoader *>(&var1),
          static_cast<Korimo::Loaders::TCustomLoader *>(&var2),
          static_cast<Korimo::Loaders::TCustomLoader *>(&var3)}) {
        loader->SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
            if (rec)
                sum += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7;
        });
        loader->LoadDetail(path);
    }
    return 0;
}
