#include "readers/skylink/moscow_svod_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/separators.h"
#include "import/textlines.h"

#include <QStringMatcher>

#include <array>

namespace Korimo::Loaders::Skylink::Moscow_SVOD_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString PhoneMarker = QStringLiteral("Абонентский номер");
const QString FeeMarker = QStringLiteral("Абонентская плата");
const QString TotalMarker = QStringLiteral("Итого по телефону с учетом скидки:");

// The lines from the one being scanned to four after it, decoded as the scan reaches them.
class TLookAhead {
public:
    explicit TLookAhead(TTextLines &Text) : FText(Text) {}
    // Line j (at most four after the lowest line still asked for), null beyond the end.
    const QString *At(qsizetype j) {
        QByteArrayView raw;
        while (FRead <= j && FText.Next(raw))
            FRing[size_t(FRead++ % Size)] = FText.Decode(raw);
        return j < FRead ? &FRing[size_t(j % Size)] : nullptr;
    }

private:
    static constexpr qsizetype Size = 5;
    TTextLines &FText;
    std::array<QString, Size> FRing;
    qsizetype FRead = 0;
};

// The value a marker on line i names: the text between the first ">" and the next "<" of line
// i + offset; a marker whose value line lies beyond the file ends it with a message saying so.
QString ValueOf(TLookAhead &Lines, qsizetype i, int Offset, const QString &Marker) {
    const QString *line = Lines.At(i + Offset);
    if (!line)
        throw TxException(QStringLiteral("Файл кончается раньше значения \"%1\" из строки %2")
                              .arg(Marker)
                              .arg(i + 1),
                          {QStringLiteral("{B6D14A83-9E2F-4C75-A0B8-3F71C5E29D46}")});
    return CommonMethods::GetStringParam(*line, QStringLiteral(">"), QStringLiteral("<"));
}

QString DigitsOf(const QString &Text) {
    QString digits;
    for (const QChar c : Text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// An amount as amounts are read everywhere (blanks and no-break spaces ignored, "," or ".");
// false when the text holds none.
bool TryAmount(const QString &Text, Rtl::Currency &Value) {
    try {
        Value = CommonMethods::MyStrToCurr(Text);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Скайлинк-Москва: Сводный отчет"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TLookAhead lines(text);
        const QStringMatcher phoneMarker(PhoneMarker), feeMarker(FeeMarker),
            totalMarker(TotalMarker);
        QString phone;
        Rtl::Currency fee, total;
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = 0; i < count && IsProcessing(); ++i) {
            const QString *line = lines.At(i);
            if (!line)
                break;
            if (phoneMarker.indexIn(*line) >= 0) {
                phone = DigitsOf(ValueOf(lines, i, 1, PhoneMarker));
                fee = Rtl::Currency();
                total = Rtl::Currency();
            }
            if (feeMarker.indexIn(*line) >= 0)
                TryAmount(ValueOf(lines, i, 4, FeeMarker), fee);
            if (totalMarker.indexIn(*line) >= 0 &&
                TryAmount(ValueOf(lines, i, 1, TotalMarker), total)) {
                // The last ten digits identify the phone (a leading country digit goes).
                phone = phone.right(10);
                const int percent = LinePercent(i, count);
                rec.Clear();
                rec.PhoneNum = phone;
                rec.CallDateTime = QStringLiteral("01010101010001");
                rec.Direction = CC::DIR_OUT;
                rec.local_MG_roum = CC::ZONE_OTHER;
                rec.ServicePrep = CC::SP_ABON_PLATA;
                rec.Cost = fee;
                LoadCallBack(&rec, percent);
                if (fee != total) {
                    rec.AbonentPrep = QStringLiteral("Сверх абон. платы");
                    rec.ServicePrep = CC::SP_OTHER;
                    rec.Cost = total - fee;
                    LoadCallBack(&rec, percent);
                }
            }
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Skylink::Moscow_SVOD_HTML
