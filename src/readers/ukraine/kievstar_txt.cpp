/*
 * Reads a report in which three kinds of line matter: a header that gives a phone number, a call
 * and a total. LoadDetail tests each line for them in that order and carries the phone of the last
 * header forward, since the calls and the total below it are filed under that number. A call or
 * total met before any header goes out with an empty phone. Lines of no kind are skipped.
 */
#include "readers/ukraine/kievstar_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/textlines.h"
#include "readers/ukraine/routines.h"

namespace Korimo::Loaders::Ukraine::Kievstar_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace R = Routines;

namespace {

const R::TDateTime19Sites DateTimeSites{QStringLiteral("%s неверная дата и время"),
                                        QStringLiteral("{8B69B1E2-C37A-4CDE-81D8-A761E0BC4BA3}"),
                                        QStringLiteral("{9B07DD88-F6C7-409B-A3FD-B9EE364AAA63}")};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Киевстар (txt)"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    R::SetSeparators();
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TCallRec &rec = CallRec();
        R::TServiceMemo<R::TServiceKind> services;
        const QString header = QStringLiteral("Тел./");
        // Both live across lines: phone until the next header, zone until a call with another
        // zone.
        QString phone, zone;
        std::array<QStringView, 7> g;
        QStringView found;
        QString line;
        QByteArrayView raw;
        text.Next(raw); // line 0 is never read
        for (i = 1; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            if (R::MatchDigitsAfter(line, header, found)) {
                // found is a view and owns no text, so the number is copied to outlast the line,
                // whose string is decoded into again on the next pass.
                phone = found.toString();
                continue;
            }
            // The call expression wants the line's last field closed by ";".
            if (R::MatchKievstarTxtCall(line, g, true)) {
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                             &TCallRec::ZoneVTK, &TCallRec::ServicePrep,
                             &TCallRec::local_MG_roum>();
                SetText(rec.PhoneNum, phone);
                R::ParseCallDateTime19(g[0], DateTimeSites, rec.CallDateTime);
                SetText(rec.Abonent, g[3]);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                // The memo is handed rec.Service along with the field, and nothing else here sets
                // that text after the clearing, so the call is needed for more than the kind it
                // returns.
                const R::TServiceKind &kind =
                    services.Get(g[1], rec.Service, R::KievstarServiceKind);
                SetText(rec.Direction, kind.Direction);
                // Zones repeat: the last one is kept and shared.
                if (zone != g[2] || zone.isNull())
                    zone = g[2].toString();
                SetText(rec.ZoneVTK, zone);
                SetText(rec.ServicePrep, kind.ServicePrep);
                rec.Cost = R::KievstarParseCost(g[5]);
                SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                rec.Duration = R::WholeDuration(
                    g[4], QStringLiteral("{A0A27B87-F591-418E-9F68-C77981311A33}"));
                LoadCallBack(&rec, LinePercent(i, count));
                continue;
            }
            // Reached only by lines that are neither header nor call. The percentage is worked out
            // in 64 bits before it is narrowed: i = 50 of 200 lines gives 25.
            if (R::MatchKievstarTxtTotal(line, found))
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(found.toString()),
                                int(qint64(i) * 100 / count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Ukraine::Kievstar_TXT
