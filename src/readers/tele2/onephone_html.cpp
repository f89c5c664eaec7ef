#include "readers/tele2/onephone_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/utf16text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

namespace Korimo::Loaders::Tele2::OnePhone_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

const QString TLoader::OwnNumberExpression = QStringLiteral("Номер:.*?\\+7(\\d{10})");
const QString TLoader::TableMarker = QStringLiteral("Вызовы  за период");
// The cost cell admits a decimal comma too: a row "2,40" must not run on into the next row.
const QString TLoader::CallRowExpression =
    QStringLiteral("<tr.*?") + QStringLiteral("<td>([\\d|\\.|:| ]*?)</td>") +
    QStringLiteral("<td>(.*?)</td>") + QStringLiteral("<td>(.*?)</td>") +
    QStringLiteral("<td>([\\d|\\.|:]*?)</td>") + QStringLiteral("<td>([\\d|\\.|,]*?)</td>") +
    QStringLiteral("</tr>");

namespace {

bool IsDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Теле2 (один номер)"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::ParseCallDateTime(const QString &s) {
    if (s.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(s)},
                                     {QStringLiteral("{C3A7E18F-52D4-4B6A-9F01-8E6D2B4C7A35}")});
    const QStringView v(s);
    QString result;
    result.reserve(14);
    result.append(v.mid(6, 4)).append(v.mid(3, 2)).append(v.mid(0, 2));
    result.append(v.mid(11, 2)).append(v.mid(14, 2)).append(v.mid(17, 2));
    if (!IsDigits(result))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(s)},
                                     {QStringLiteral("{94B2D6E0-3F1A-47C8-A5B9-1D7E0C8F2A63}")});
    return result;
}

quint32 TLoader::ParseDuration(const QString &s) {
    // Minutes and seconds, or hours, minutes and seconds: each part whole digits.
    const QList<QStringView> parts = QStringView(s).split(QLatin1Char(':'));
    qint64 total = 0;
    bool ok = parts.size() == 2 || parts.size() == 3;
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
        ok = IsDigits(parts[i]) && parts[i].size() <= 10;
        if (ok) {
            total = total * 60 + parts[i].toLongLong();
            ok = total <= qint64(0xFFFFFFFFu);
        }
    }
    if (!ok)
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(s)}, {QStringLiteral("{6E3F9A21-B8C5-4D70-83E4-F52A1D6B09C8}")});
    return quint32(total);
}

QString TLoader::ServiceToDirection(const QString &s) {
    return DirectionOfLowered(s.toLower());
}

QString TLoader::ServiceToServicePrep(const QString &s) {
    return PrepOfLowered(s.toLower());
}

QString TLoader::DirectionOfLowered(const QString &Lower) {
    return Lower.startsWith(QStringLiteral("входящий")) ? CC::DIR_IN : CC::DIR_OUT;
}

QString TLoader::PrepOfLowered(const QString &Lower) {
    return Lower.contains(QStringLiteral("п.адр.")) ? CC::SP_OTHER : CC::SP_CALL;
}

// ---- Loading -------------------------------------------------------------------------------

void TLoader::LoadDetail(const QString &FileName) {
    try {
        // The expressions run over the whole page, so it is held whole, once.
        const QString text = LoadUtf16TextFromFile(FileName);
        Rtl::TFormatSettings &fs = Rtl::FormatSettings();
        fs.DateSeparator = QLatin1Char('/');
        fs.TimeSeparator = QLatin1Char(':');
        fs.DecimalSeparator = QLatin1Char('.');

        Platform::TRegExpr own(OwnNumberExpression);
        const QString ownNumber = own.Exec(text) ? own.Match(1) : QString();

        Platform::TRegExpr marker(TableMarker);
        if (!marker.Exec(text)) {
            Platform::Dialogs::Error(QStringLiteral("Список вызовов не найден!"),
                                     QStringLiteral("Ошибка"));
            return;
        }

        Platform::TRegExpr row(CallRowExpression);
        row.SetInputString(text);
        const qint64 length = text.size();
        for (bool found = row.ExecPos(marker.MatchPos(0)); found; found = row.ExecNext()) {
            if (!IsProcessing())
                return;
            Korimo::Types::TCallRec &rec = FCallRec;
            rec.Clear();
            rec.PhoneNum = ownNumber;
            rec.CallDateTime = ParseCallDateTime(row.Match(1));
            rec.Abonent = row.Match(2);
            rec.AbonentPrep = rec.Abonent;
            const QString type = row.Match(3);
            const QString lower = type.toLower();
            rec.Direction = DirectionOfLowered(lower);
            rec.Service = type;
            rec.ServicePrep = PrepOfLowered(lower);
            rec.Duration = ParseDuration(row.Match(4));
            rec.Cost = CommonMethods::MyStrToCurr(row.Match(5));
            rec.local_MG_roum = CC::ZONE_LOCAL;
            const int percent = int(qint64(row.MatchPos(0)) * 100 / length) + 1;
            SetLoadPercent(percent);
            LoadCallBack(&rec, percent);
        }
    } catch (const std::exception &e) {
        Platform::Dialogs::Error(QStringLiteral("Ошибка во время загрузки файла \"") + FileName +
                                     QStringLiteral("\"\r\n") + Rtl::ExceptionMessage(e),
                                 QStringLiteral("Ошибка"));
    }
}

} // namespace Korimo::Loaders::Tele2::OnePhone_HTML
