#include "readers/skylink/ural_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

#include <algorithm>

namespace Korimo::Loaders::Skylink::Ural_HTML {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

namespace {

// The character references decoded, and the ASCII capitals lowered (other letters keep their
// case), into Out's own buffer.
void Recode(QStringView Line, QString &Out) {
    CommonMethods::Decode_WideHtml(Line, Out);
    QChar *c = Out.data();
    for (qsizetype k = 0, n = Out.size(); k < n; ++k)
        if (c[k] >= QLatin1Char('A') && c[k] <= QLatin1Char('Z'))
            c[k] = QChar(c[k].unicode() + 32);
}

// Every marker is ">" and one of the letters Т, п, т, Н, И: a line without such a pair holds
// none of them.
bool MayHoldMarker(QStringView Line) {
    for (qsizetype k = FindChar(Line, u'>'); k >= 0 && k + 1 < Line.size();
         k = FindChar(Line, u'>', k + 1))
        switch (Line[k + 1].unicode()) {
        case 0x0422:
        case 0x043F:
        case 0x0442:
        case 0x041D:
        case 0x0418:
            return true;
        default:
            break;
        }
    return false;
}

QString ValueOf(const QString &Line) {
    return CommonMethods::GetStringParam(Line, QStringLiteral(">"), QStringLiteral("<"));
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Скайлинк: Екатеринбург: HTML"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('/', ':', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        // Each line is recoded as it is read, the bar moving as the recoding pass moves it;
        // every value line is the next one (an empty line after the last).
        std::unique_ptr<Classes::Common::IProgress> progress = Classes::Common::BeginProgress(
            QStringLiteral("Перекодировка"), QStringLiteral("Перекодировка"), nullptr,
            QStringLiteral("Остановить формирование отчета?"));
        const qsizetype step = std::max<qsizetype>(1, count / 100);
        const QStringMatcher phoneMarker(QStringLiteral(">Телефон номер</td>")),
            periodicMarker(QStringLiteral(">периодические услуги</td>")),
            servicesMarker(QStringLiteral(">телефонные услуги</td>")),
            vatMarker(QStringLiteral(">НДС</td>")),
            totalMarker(QStringLiteral(">Итого по телефону</td>"));
        Rtl::Currency periodic, services, vat, total;
        QString phone;
        QByteArrayView raw;
        QString line, next, decoded;
        qsizetype read = 0;
        const auto readLine = [&](QString &to) {
            if (read < count && text.Next(raw)) {
                if (read % step == 0)
                    progress->Progress(int(read), int(count));
                decoded = text.Decode(raw);
                Recode(decoded, to);
                ++read;
            } else {
                to.clear();
            }
        };
        readLine(next);
        for (i = 0; i < count && IsProcessing(); ++i) {
            line.swap(next);
            readLine(next);
            SetLoadPercent(int(i * 100 / (count + 100)));
            if (!MayHoldMarker(line))
                continue;
            if (phoneMarker.indexIn(line) >= 0)
                phone = ValueOf(next);
            if (periodicMarker.indexIn(line) >= 0)
                periodic = CommonMethods::MyStrToFloat(ValueOf(next));
            if (servicesMarker.indexIn(line) >= 0)
                services = CommonMethods::MyStrToFloat(ValueOf(next));
            if (vatMarker.indexIn(line) >= 0)
                vat = CommonMethods::MyStrToFloat(ValueOf(next));
            if (totalMarker.indexIn(line) >= 0) {
                total = CommonMethods::MyStrToFloat(ValueOf(next)) - vat;
                const Rtl::Currency other = total - (periodic + services);
                if (!phone.isEmpty()) {
                    const int percent = LoadPercent();
                    LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), total, percent);
                    LoadPlataRecord(phone, CC::SP_NDS_PLATA, QString(), vat, percent);
                    LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(), periodic, percent);
                    LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), other, percent);
                    LoadPlataRecord(phone, CC::SP_CALLS_PLATA, QString(), services, percent);
                }
                periodic = services = vat = total = Rtl::Currency();
                phone.clear();
            }
        }
        progress->End();
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Skylink::Ural_HTML
