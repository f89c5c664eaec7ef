// Fuzz target: one input is one workbook, read by both Rostelecom workbook readers.
#include "fuzzkit.h"
#include "readers/rostelecom/xls_var_1.h"
#include "readers/rostelecom/xls_var_2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace R = Korimo::Loaders::Rostelecom;
    const QString path = FuzzKit::AsFile(data, size, "bill.xls");
    bool processing = true;
    static R::XLS_var_1::TLoader var1;
    static R::XLS_var_2::TLoader var2;
    qint64 sum = 0;
    for (Korimo::Loaders::TCustomLoader *loader :
         {static_cast<Korimo::Loaders::TCustomLoader *>(&var1),
          static_cast<Korimo::Loaders::TCustomLoader *>(&var2)}) {
        loader->SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
            if (rec)
                sum += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7;
        });
        loader->LoadDetail(path);
    }
    return 0;
}
