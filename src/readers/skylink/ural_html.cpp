/*
 * Reads the bill as a sequence of lines instead of parsing its HTML tree. The loader keeps one
 * line of look-ahead: a label cell is searched for in the current line and its value is taken from
 * the line after it. Phone and amounts gather in local variables until the total's label arrives,
 * which sends the records for that phone and clears the state. A phone's number, VAT and services
 * therefore have to come before its total in the file.
 */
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
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Skylink::Ural_HTML {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

namespace {

// The ASCII capitals of d[0..n) lowered, eight characters at a time.
void LowerAsciiCapitals(QChar *c, qsizetype n) {
    // Shared by both loops: the second one continues where the vector loop stopped, so for 19
    // characters it handles the last 3.
    qsizetype k = 0;
#ifdef __SSE2__
    char16_t *d = reinterpret_cast<char16_t *>(c);
    // Characters from U+8000 on compare as negative, below 'A'.
    const __m128i below = _mm_set1_epi16(short('A' - 1)), above = _mm_set1_epi16(short('Z' + 1)),
                  step = _mm_set1_epi16(32);
    for (; k + 8 <= n; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + k));
        // Both comparisons are strict, hence bounds one outside the range. 'M' (0x4D) passes both
        // and gains 32 to become 'm' (0x6D), while '[' (0x5B) fails the second and gains nothing.
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmpgt_epi16(above, v));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + k),
                         _mm_add_epi16(v, _mm_and_si128(capital, step)));
    }
#endif
    for (; k < n; ++k)
        if (c[k] >= QLatin1Char('A') && c[k] <= QLatin1Char('Z'))
            c[k] = QChar(c[k].unicode() + 32);
}

// The character references decoded, and the ASCII capitals lowered (other letters keep their
// case), into Out's own buffer.
void Recode(QStringView Line, QString &Out) {
    if (FindChar(Line, u'&') < 0) { // nothing to decode: the line as it is
        Out.resize(Line.size());
        if (!Line.isEmpty())
            std::memcpy(static_cast<void *>(Out.data()), Line.data(),
                        size_t(Line.size()) * sizeof(QChar));
    } else {
        CommonMethods::Decode_WideHtml(Line, Out);
    }
    // Lowering follows decoding, so capitals that come out of character references are lowered
    // too. It lets "</TD>" match the markers' "</td>".
    LowerAsciiCapitals(Out.data(), Out.size());
}

// Every marker is ">" and one of the letters Т, п, т, Н, И: a line without such a pair holds
// none of them.
bool MayHoldMarker(QStringView Line) {
    // A ">" that ends the line has no letter after it and stops the search.
    for (qsizetype k = FindChar(Line, u'>'); k >= 0 && k + 1 < Line.size();
         k = FindChar(Line, u'>', k + 1))
        switch (Line[k + 1].unicode()) {
        // A marker starting with another letter needs its code here, otherwise LoadDetail skips
        // its line before trying the matchers.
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
    // Declared outside the try block so that the handler can still tell which line was reached.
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
        // At least 1, because readLine divides by it: 25000 lines give a step of 250, fewer than
        // 100 lines give 1.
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
                text.Decode(raw, decoded);
                Recode(decoded, to);
                ++read;
            } else {
                to.clear();
            }
        };
        readLine(next);
        for (i = 0; i < count && IsProcessing(); ++i) {
            // Swapping passes the look-ahead on without copying and leaves the old buffer to be
            // overwritten.
            line.swap(next);
            readLine(next);
            // The larger divisor keeps the figure below 100: with 900 lines the last one reports
            // 89.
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
                // The total is stored without VAT. For a cell of 118 with VAT 18, periodic 60 and
                // services 30, total becomes 100 and other 10.
                total = CommonMethods::MyStrToFloat(ValueOf(next)) - vat;
                const Rtl::Currency other = total - (periodic + services);
                // Without a phone number the amounts are dropped, yet the reset below still runs.
                if (!phone.isEmpty()) {
                    const int percent = LoadPercent();
                    LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), total, percent);
                    LoadPlataRecord(phone, CC::SP_NDS_PLATA, QString(), vat, percent);
                    LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(), periodic, percent);
                    LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), other, percent);
                    LoadPlataRecord(phone, CC::SP_CALLS_PLATA, QString(), services, percent);
                }
                // Keeps a charge absent from the next phone's section from inheriting this phone's
                // amount.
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
