// Fuzz target: one input is one dBase table, opened and read field by field, then loaded by
// the two table readers.
#include "fuzzkit.h"
#include "readers/dbf/dbftable.h"
#include "readers/other/orange_dbf.h"
#include "readers/other/sovintel_dbf.h"

#include <algorithm>

namespace {

// Reads every field of every record that lies in the file, up to a bound per input.
void ReadTable(const QString &path, qint64 size) {
    try {
        DbfTable::TDbfTable table(path, DbfTable::dcpPoint, DbfTable::ltYesNo,
                                  DbfTable::dfYYYYMMDD);
        const qint64 inFile =
            table.RecordSize() == 0 ? 1 : (size - table.HeaderSize()) / table.RecordSize() + 1;
        const qint64 records = std::min<qint64>(table.RecordsCount(), std::max<qint64>(inFile, 1));
        int budget = 20000;
        for (qint64 r = 1; r <= records && budget > 0; ++r) {
            for (int f = 1; f <= table.FieldsCount() + 1 && budget > 0; ++f, --budget) {
                try {
                    (void)table.ReadAsString(r, f);
                    (void)table.ReadCharacter(r, f);
                } catch (const DbfTable::EDbfError &) {
                }
            }
        }
    } catch (const DbfTable::EDbfError &) {
        // a refused table is an answer
    }
}

template <class TReader> void Load(const QString &path) {
    bool processing = true;
    static TReader reader;
    int records = 0;
    qint64 sum = 0;
    reader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            sum += rec->Duration + rec->ZonePC.size() + rec->Cost.Raw() % 7;
        // A large table adds nothing after its first records.
        if (++records >= 5000)
            processing = false;
    });
    reader.LoadDetail(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzKit::AsFile(data, size, "table.dbf");
    ReadTable(path, qint64(size));
    Load<Korimo::Loaders::Other::Orange_DBF::TLoader>(path);
    Load<Korimo::Loaders::Other::Sovintel_DBF::TLoader>(path);
    return 0;
}
