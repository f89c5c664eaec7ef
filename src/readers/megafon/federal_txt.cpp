#include "readers/megafon/federal_txt.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"

namespace Korimo::Loaders::Megafon::Federal_TXT {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// The columns of "^(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)$": the first six
// tab-separated texts and the rest of the line, tabs included; false without six tabs.
bool SplitRow(const QString &line, QStringList &cols) {
    cols.clear();
    qsizetype from = 0;
    for (int n = 0; n < 6; ++n) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), from);
        if (tab < 0)
            return false;
        cols << line.mid(from, tab - from);
        from = tab + 1;
    }
    cols << line.mid(from);
    return true;
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "^\\d{2}\\.\\d{2}\\.[\\d{2}]*\\d{2} \\d{2}:\\d{2}:\\d{2}" (the class holds the digits, "{",
// "2" and "}"): "dd.dd.", a run of class characters whose last two are digits, a blank and
// "dd:dd:dd".
bool StartsWithCallDate(const QString &t) {
    const auto digits = [&t](qsizetype i) { return IsDigit(t[i]) && IsDigit(t[i + 1]); };
    if (t.size() < 17 || !digits(0) || t[2] != QLatin1Char('.') || !digits(3) ||
        t[5] != QLatin1Char('.'))
        return false;
    qsizetype k = 6;
    while (k < t.size() && (IsDigit(t[k]) || t[k] == QLatin1Char('{') || t[k] == QLatin1Char('}')))
        ++k;
    if (k < 8 || !digits(k - 2) || k + 9 > t.size() || t[k] != QLatin1Char(' '))
        return false;
    return digits(k + 1) && t[k + 3] == QLatin1Char(':') && digits(k + 4) &&
           t[k + 6] == QLatin1Char(':') && digits(k + 7);
}

bool HasTenDigits(const QString &text) {
    int run = 0;
    for (const QChar c : text) {
        run = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? run + 1 : 0;
        if (run == 10)
            return true;
    }
    return false;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: федеральная (корп.)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.TXT|*.TXT|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('-', '.', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        QStringList cols;
        Platform::TRegExpr roaming(QStringLiteral("\\+7(\\d{10})"));
        Platform::TRegExpr home(QStringLiteral("(\\d{10})"));
        QString phone;
        bool inRoaming = false;
        QString lastService, lastDirection, lastZone;
        bool lastRoaming = false;
        bool haveLast = false;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            if (!SplitRow(text.Decode(raw), cols))
                continue;
            const QString &first = cols[0];
            // A heading needs ten digits in a row, a roaming one "+7" too.
            const bool tenDigits = HasTenDigits(first);
            if (tenDigits && first.contains(QLatin1String("+7")) && roaming.Exec(first)) {
                phone = roaming.Match(1);
                inRoaming = true;
                continue;
            }
            if (tenDigits && home.Exec(first)) {
                phone = home.Match(1);
                inRoaming = false;
                continue;
            }
            if (!StartsWithCallDate(first))
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = FR::ParseCallDateTimeTwoYear(first);
            const QString service = cols[1];
            // Rows mostly repeat a few services: what depends on the service alone is kept.
            if (!haveLast || service != lastService || inRoaming != lastRoaming) {
                haveLast = true;
                lastService = service;
                lastRoaming = inRoaming;
                lastDirection = FR::ServiceToDirectionAnywhere(service);
                lastZone = FR::ServiceToZoneRoamingFlag(service, inRoaming);
            }
            rec.Service = service;
            rec.Direction = lastDirection;
            rec.ServicePrep = FR::ServiceToServicePrepFederal(cols[3], service);
            rec.local_MG_roum = lastZone;
            if (inRoaming)
                rec.ZonePC = cols[2];
            else
                rec.ZoneVTK = cols[2];
            rec.Abonent = cols[3];
            rec.AbonentPrep = rec.Abonent;
            rec.Cost = CommonMethods::MyStrToCurr(cols[6]);
            const QString amount = cols[4];
            const QString unit = LowerText(cols[5]);
            if (rec.ServicePrep != CC::SP_INTERNET) {
                if (amount.contains(QLatin1Char(':')))
                    rec.Duration = FR::ParseDuration(amount);
                else if (unit == QStringLiteral("минута"))
                    rec.Duration =
                        FR::ScaledDuration(CommonMethods::MyStrToFloat(amount), 60, amount);
                else
                    rec.Duration = FR::IntegerDuration(amount);
            } else {
                const QString volume = QString(amount).replace(QLatin1Char(':'), QLatin1Char('.'));
                const qint64 factor = unit == QStringLiteral("байт")       ? 1
                                      : unit == QStringLiteral("килобайт") ? 1024
                                                                           : 1048576;
                rec.Duration =
                    FR::ScaledDuration(CommonMethods::MyStrToCurr(volume), factor, amount);
            }
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Federal_TXT
