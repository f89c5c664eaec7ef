/*
 * Reads a semicolon-separated call file in two passes over the same lines and hands each call to
 * LoadCallBack. The first pass samples up to 200 lines after the header for the own number, which
 * the second needs to tell which of fields 2 and 3 is the other party. The second pass cuts each
 * line into views, and FillTenFieldCall turns them into the one record reused from call to call.
 * Lines of three fields or fewer are passed over; any other count than ten raises. A
 * std::exception ends the load and goes to ShowLoadError.
 */
#include "readers/beeline/csv_var_2.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "readers/beeline/rowrules.h"

#include <array>
#include <optional>

namespace Korimo::Loaders::BeeLine::CSV::var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;

namespace {

// Both passes raise this same text, so the GUID alone tells which of them met the line.
const QString FieldCountMessage =
    QStringLiteral("Нераспознанный формат детализации. Должно быть 10 полей.");

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("Направильный формат даты/времени звонка: %s"),
    QStringLiteral("{2EE3E131-BF4D-4027-B1A7-3FC34ECDEF58}"),
    QStringLiteral("{C9F4488B-F5E3-4C3A-8E9C-B1CDF2E6A8FA}")};

const RowRules::TDurationSites DurationSites{
    QStringLiteral("{8378E432-5E1C-426C-B338-002EEDF0996C}"),
    QStringLiteral("{A2128EB1-CCE3-46B2-A18E-CA9B3A769496}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: CSV (вариант 2)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Load(FileName, nullptr);
}

void TLoader::LoadLines(const QString &FileName, RowRules::TFileLines &Lines) {
    Load(FileName, &Lines);
}

void TLoader::Load(const QString &FileName, RowRules::TFileLines *Opened) {
    RowRules::SetSeparators();
    qsizetype i = 0;
    try {
        // Holds the lines when the caller passed none; the reference below may point into it, so
        // it must live as long.
        std::optional<RowRules::TFileLines> opened;
        RowRules::TFileLines &lines = RowRules::OpenLines(FileName, Opened, opened);
        const qsizetype count = lines.Count();
        QString line;

        // The own number: the most frequent of fields 2 and 3 in lines 1 to 200, the last line
        // left out.
        RowRules::TOwnNumberCounter counter;
        lines.Next(line); // the header
        for (i = 1; i <= 200 && i < count - 1 && lines.Next(line); ++i) {
            const QStringList f = RowRules::SplitFields(line);
            if (f.size() <= 3)
                continue;
            if (f.size() != 10)
                throw TxException(FieldCountMessage,
                                  {QStringLiteral("{58FC25A5-D98A-44DC-918F-6FFB2DA03660}")});
            counter.Add(RowRules::Unquote(f[2]));
            counter.Add(RowRules::Unquote(f[3]));
        }
        const QString own = counter.OwnNumber();

        Korimo::Types::TCallRec &rec = CallRec();
        RowRules::TTenFieldServices services;
        lines.Rewind();
        lines.Next(line); // the header
        // The fields of a line; each split sets all of them.
        std::array<QStringView, 10> f;
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            // The fields as SplitFields cuts them, viewed in the line and unquoted.
            const qsizetype fields = RowRules::SplitFieldViews(line, f.data(), 10);
            if (fields <= 3)
                continue;
            if (fields != 10)
                throw TxException(FieldCountMessage,
                                  {QStringLiteral("{CA2D512A-11F9-4391-994F-3CBC69479D32}")});
            // The views point into line, so they hold only until the next lines.Next.
            for (QStringView &field : f)
                field = field.size() < 2 ? QStringView() : field.mid(1, field.size() - 2);
            // The texts every call sets keep their room from call to call.
            using Korimo::Types::TCallRec;
            // A text listed here still has the previous call's value until FillTenFieldCall sets
            // it, so list only fields which that function sets for every call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::ServicePrep,
                         &TCallRec::Direction, &TCallRec::local_MG_roum>();
            RowRules::FillTenFieldCall(rec, own, f.data(), DateTimeSites, DurationSites, services);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::BeeLine::CSV::var_2
