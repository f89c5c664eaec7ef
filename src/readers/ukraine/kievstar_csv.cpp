/*
 * Turns a call list in text form into call records, one for each line that the row pattern
 * matches. LoadDetail walks the lines in file order, decodes each into one reused string, fills a
 * call record from the matched fields and hands it to LoadCallBack before moving on. That record
 * is shared by all the lines, so each text left out of the clearing has to be set again for every
 * call.
 */
#include "readers/ukraine/kievstar_csv.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/textlines.h"
#include "readers/ukraine/routines.h"

#include <algorithm>

namespace Korimo::Loaders::Ukraine::Kievstar_CSV {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace R = Routines;

namespace {

const R::TDateTimeSites DateTimeSites{QStringLiteral("{CEFCFF26-CE09-49A5-9BE2-62D5218736D3}"),
                                      QStringLiteral("{187DB582-3977-44E0-B8A9-7314A1957C17}"),
                                      QStringLiteral("{29EB2F25-A172-451B-A929-C5AE78A7D063}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Киевстар (csv)"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    R::SetSeparators();
    // Declared outside the try so that the handler can still tell which line was being read.
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TCallRec &rec = CallRec();
        R::TServiceMemo<R::TServiceKind> services;
        std::array<QStringView, 11> g;
        // One line's room for the whole file.
        QString line;
        QByteArrayView raw;
        text.Next(raw); // line 0 is never read
        for (i = 1; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            // A line that doesn't fit the pattern is passed over without an error.
            if (!R::MatchKievstarCsvLine(line, g))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            // The array holds 32 characters, one of them the leading zero, so at most 31 more fit:
            // a field 671234567 becomes 0671234567. Longer fields take the other branch.
            if (g[1].size() < 32) {
                char16_t phone[32] = {u'0'};
                std::copy(g[1].utf16(), g[1].utf16() + g[1].size(), phone + 1);
                SetText(rec.PhoneNum, QStringView(phone, g[1].size() + 1));
            } else {
                rec.PhoneNum = QLatin1Char('0') + g[1].toString();
            }
            R::ParseCallDateTime(g[2], g[3], DateTimeSites, rec.CallDateTime);
            SetText(rec.Abonent, g[4]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            const R::TServiceKind &kind = services.Get(g[7], rec.Service, R::KievstarServiceKind);
            SetText(rec.Direction, kind.Direction);
            SetText(rec.ServicePrep, kind.ServicePrep);
            rec.Cost = PlainFields::Cost(g[9]);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            rec.Duration =
                R::WholeDuration(g[8], QStringLiteral("{EF9E4959-0E0C-4B1B-8111-D46F2104732F}"));
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Ukraine::Kievstar_CSV
