/*
 * Picks the reader for a CSV file by the number of fields in its first line and runs it on the
 * lines already opened here. The inner reader is a separate loader, so it is first given this
 * loader's processing state, a callback and the client tables. Its records come back through that
 * callback to this loader's own receiver. A failure that gets here is thrown on with the file's
 * name added.
 */
#include "readers/beeline/csv_main.h"

#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"
#include "readers/beeline/csv_abonplata.h"
#include "readers/beeline/csv_var_1.h"
#include "readers/beeline/csv_var_2.h"
#include "readers/beeline/rowrules.h"

#include <memory>

namespace Korimo::Loaders::BeeLine::CSV::Main {

using Korimo::Classes::Exceptions::TxException;

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: детализация или абон.плата"),
                  QStringLiteral("09.07.2014"), QString(), QStringLiteral("*.csv"),
                  QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    try {
        // The inner reader reads the lines opened here: the file is counted once.
        RowRules::TFileLines lines(FileName);
        QString first;
        // Count is tested first, so nothing is read from a file without lines.
        if (lines.Count() == 0 || !lines.Next(first))
            throw TxException(QStringLiteral("Детализация пустая!"),
                              {QStringLiteral("{38BDA4C7-B40C-430D-A2D1-B81B7502D2A7}")});
        const qsizetype fields = RowRules::SplitFields(first).size();
        // Generic because the readers are separate types; each needs its own LoadLines. The set-up
        // calls must come before it, as the records are sent while LoadLines runs.
        const auto run = [&](auto inner) {
            inner->SetInitProperies(
                GetProcessing(), [this](const Korimo::Types::TCallRec *CallRec, int LoadPercent) {
                    // Straight to the receiver, the percentage kept as LoadCallBack keeps it;
                    // without a receiver LoadCallBack raises its error.
                    if (!FLoadCallBack) {
                        LoadCallBack(CallRec, LoadPercent);
                        return;
                    }
                    SetLoadPercent(LoadPercent);
                    FLoadCallBack(CallRec, LoadPercent);
                });
            inner->SetClientTables(ClientTables());
            inner->LoadLines(FileName, lines);
        };
        // Only the first line is weighed here. A count outside these groups, such as 12, ends in
        // the error below.
        if (fields == 10)
            run(std::make_shared<var_2::TLoader>());
        else if (fields == 15 || fields == 16)
            run(std::make_shared<var_1::TLoader>());
        else if (fields == 28 || fields == 29)
            run(std::make_shared<AbonPlata::TLoader>());
        else
            throw TxException(QStringLiteral("Нераспознан формат детализации: Каждая строка вызова "
                                             "должна содержать 15 или 28 или 29 полей!"),
                              {QStringLiteral("{9AC7906E-7A6C-4C56-A002-F9648D5028D8}")});
    } catch (const std::exception &e) {
        // Catches the two errors thrown above as well, so they also name the file; the caught
        // exception is passed along with the new one.
        throw TxException::CreateFmt(
            QStringLiteral("Ошибка во время загрузки файла \"%s\".\r\nСообщение: %s"),
            {Rtl::OutsideText(FileName), Rtl::ExceptionMessage(e)},
            {QStringLiteral("{27F836DE-C98D-497F-B6D7-2C45CB890462}")}, &e);
    }
}

} // namespace Korimo::Loaders::BeeLine::CSV::Main
