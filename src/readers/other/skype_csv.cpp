#include "readers/other/skype_csv.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

namespace Korimo::Loaders::Other::Skype_CSV {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine = QStringLiteral(
    "\\\"(\\d{2}.\\d{2}.\\d{4} \\d{2}:\\d{2})\\\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);");

// The expressions of the field routines, built once per load.
struct TFieldExprs {
    TSimpleExpr hms{QStringLiteral("(\\d+):(\\d{2}):(\\d{2})")};
    TSimpleExpr ms{QStringLiteral("(\\d+):(\\d{2})")};
    TSimpleExpr seconds{QStringLiteral("(\\d+)")};
    TSimpleExpr cost{QStringLiteral("\\s* ([\\d|\\.]*?)$")};
};

// dd.mm.yyyy hh:nn
QString ParseCallDateTime(QStringView Text) {
    QString t;
    t.reserve(14);
    t.append(Text.mid(6, 4)).append(Text.mid(3, 2)).append(Text.mid(0, 2));
    t.append(Text.mid(11, 2)).append(Text.mid(14, 2)).append(QLatin1String("00"));
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(QStringLiteral("\"%s\" неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{2A7C9E15-B4D3-4F62-8C01-E5A96B3D7F48}")});
    return t;
}

// A run of digits (as the expressions give them) as a number; false beyond 18 digits.
bool Digits(QStringView Text, qint64 &Value) {
    if (Text.isEmpty() || Text.size() > 18)
        return false;
    Value = 0;
    for (const QChar c : Text)
        Value = Value * 10 + (c.unicode() - u'0');
    return true;
}

// h:mm:ss and hh:mm:ss are hours, minutes and seconds; m:ss and mm:ss minutes and seconds; a
// bare number seconds.
quint32 ParseDuration(const QString &Text, TFieldExprs &x) {
    qint64 hours = 0, minutes = 0, seconds = 0;
    bool ok = true;
    if (x.hms.Exec(Text)) {
        ok = Digits(x.hms.View(1), hours) && Digits(x.hms.View(2), minutes) &&
             Digits(x.hms.View(3), seconds);
    } else if (x.ms.Exec(Text)) {
        ok = Digits(x.ms.View(1), minutes) && Digits(x.ms.View(2), seconds);
    } else {
        ok = x.seconds.Exec(Text) && Digits(x.seconds.View(1), seconds);
    }
    // Each part fits 64 bits; the sum must fit the unsigned 32 bits of a duration.
    const qint64 limit = 4294967295LL;
    ok = ok && hours <= limit / 3600 && minutes <= limit / 60 && seconds <= limit;
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    if (!ok || total > limit)
        throw TxException(QStringLiteral("Не удалось распознать длительность: ") +
                              Rtl::OutsideText(Text),
                          {QStringLiteral("{C4E81F3B-97A2-4D50-B6E8-0A3F5C72D19E}")});
    return quint32(total);
}

// The digits and points after the last blank, to the end of the text.
Rtl::Currency ParseCost(const QString &Text, TFieldExprs &x) {
    if (!x.cost.Exec(Text))
        throw TxException(QStringLiteral("Не удалось распознать стоимость: ") +
                              Rtl::OutsideText(Text),
                          {QStringLiteral("{8F15D3A9-6C4E-4B27-9E80-D2B7A14C6E53}")});
    return CommonMethods::MyStrToCurr(x.cost.Match(1));
}

QString ServiceToServicePrep(const QString &Service) {
    return Service.contains(QLatin1String("SMS")) ? CC::SP_SMS : CC::SP_CALL;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Skype (одиночная)"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        TFieldExprs fields;
        Korimo::Types::TCallRec &rec = CallRec();
        QByteArrayView raw;
        text.Next(raw); // the header line is never matched
        for (i = 1; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            if (!re.Exec(text.Decode(raw)))
                continue;
            rec.Clear();
            rec.PhoneNum = QStringLiteral("Skype");
            rec.CallDateTime = ParseCallDateTime(re.View(1));
            rec.Abonent = re.Match(2);
            rec.AbonentPrep = rec.Abonent.right(10);
            rec.Direction = CC::DIR_OUT;
            rec.ZonePC = QStringLiteral("Тариф: ") + re.Match(5);
            rec.ZoneVTK = re.Match(3);
            rec.Service = re.Match(4);
            rec.ServicePrep = ServiceToServicePrep(rec.Service);
            rec.Duration = ParseDuration(re.Match(6), fields);
            rec.Cost = ParseCost(re.Match(7), fields);
            rec.local_MG_roum = CC::ZONE_LOCAL;
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::Skype_CSV
