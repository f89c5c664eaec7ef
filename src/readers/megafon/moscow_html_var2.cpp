#include "readers/megafon/moscow_html_var2.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/moscow_common.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Moscow_HTML_var2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using Moscow::TLineWindow;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;
namespace Scan = Moscow::Scan;

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// ">Итого<.*?>.*?>.*?>.*?>(\d+,\d+)<" over the whole text, read a line at a time: only the
// first ">Итого<" counts (a later one leaves fewer cells after it), and the amount is the
// first "\d+,\d+<" that follows the fourth ">" after it or a later one. No part of the
// expression after the marker spans a line break.
class TTotalSearch {
public:
    bool Found() const { return FFound; }
    const QString &Amount() const { return FAmount; }

    void Line(const QString &line) {
        if (FFound)
            return;
        qsizetype p = 0;
        if (!FMarked) {
            p = line.indexOf(QStringLiteral(">Итого<"));
            if (p < 0)
                return;
            FMarked = true;
            p += 7;
        }
        for (p = line.indexOf(QLatin1Char('>'), p); p >= 0;
             p = line.indexOf(QLatin1Char('>'), p + 1)) {
            if (++FSeen < 4)
                continue;
            qsizetype k = p + 1;
            while (k < line.size() && IsDigit(line[k]))
                ++k;
            if (k == p + 1 || k >= line.size() || line[k] != QLatin1Char(','))
                continue;
            const qsizetype fraction = ++k;
            while (k < line.size() && IsDigit(line[k]))
                ++k;
            if (k == fraction || k >= line.size() || line[k] != QLatin1Char('<'))
                continue;
            FAmount = line.mid(p + 1, k - p - 1);
            FFound = true;
            return;
        }
    }

private:
    bool FMarked = false;
    bool FFound = false;
    qint64 FSeen = 0; // ">" seen after the marker
    QString FAmount;
};

// What a row takes from its service cell alone.
struct TServiceFields {
    QString cell, service, direction, prep, zone;
};

TServiceFields ServiceFields(QStringView cell) {
    TServiceFields f;
    f.cell = cell.toString();
    f.service = FR::HtmlText(f.cell, false);
    f.direction = FR::ServiceToDirectionPrefix(f.cell);
    f.prep = FR::ServiceToServicePrepA(f.cell);
    f.zone = FR::ServiceToZonePlain(f.cell);
    return f;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва (вариант 2)"), QStringLiteral("21.12.2017"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.htm;*.html;*.zip|*.htm;*.html;*.zip|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Nothing is caught while the file is opened: a file or archive that cannot be read
    // raises to the caller.
    TTextLines text;
    text.LoadFromFile(FileName, true);
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        // The searches of the whole text: the number, then the total.
        QString phone;
        TTotalSearch total;
        {
            TLineWindow lines(text, 0, TLineWindow::TRecoding::CyrillicLines);
            Platform::TRegExpr number(QStringLiteral("Абонентский номер:(\\d{10})<"));
            const QStringMatcher numberNeeds(QStringLiteral("Абонентский номер:"));
            for (qsizetype k = 0; k < lines.Count(); ++k) {
                const QString &line = lines.Line(k);
                if (phone.isEmpty() && numberNeeds.indexIn(line) >= 0 && number.Exec(line))
                    phone = number.Match(1).left(10);
                total.Line(line);
                if (!phone.isEmpty() && total.Found())
                    break;
            }
        }
        if (phone.isEmpty())
            return;
        if (total.Found())
            LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                            CommonMethods::MyStrToCurr(total.Amount()), 0);

        text.Rewind();
        TLineWindow lines(text, 101, TLineWindow::TRecoding::CyrillicLines);
        const qsizetype count = lines.Count();
        Korimo::Types::TCallRec &rec = CallRec();
        QString date, time, cost;
        // A row's cells are views of its lines, which the window keeps while the row is read.
        // A text is that of its own line or empty, never one of the row before.
        QStringView service, zoneVTK, number, zonePC, quantity;
        const auto read = [&](QStringView &cell) {
            if (!Scan::FirstCellView(lines.Line(i), cell))
                cell = QStringView();
        };
        PlainFields::TMemo<TServiceFields> byService;
        bool callDelivered = false;
        bool stopped = false;
        for (i = 0; i < count - 50; ++i) {
            if (!IsProcessing()) {
                stopped = true;
                break;
            }
            if (!Scan::Date(lines.Line(i), false, date))
                continue;
            ++i;
            if (!Scan::Time(lines.Line(i), time))
                time.clear();
            ++i;
            read(service);
            ++i;
            read(zoneVTK);
            ++i;
            read(number);
            ++i;
            read(zonePC);
            i += 2;
            read(quantity);
            ++i;
            if (!Scan::AmountOrEmpty(lines.Line(i), cost))
                cost.clear();
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::ZonePC, &TCallRec::ZoneVTK,
                         &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, phone);
            FR::ParseCallDateTimeTwoYear(date, time, rec.CallDateTime);
            FR::SetHtmlText(rec.Abonent, number, false);
            SetText(rec.AbonentPrep, number);
            const TServiceFields &known =
                byService.Get([&](const TServiceFields &b) { return b.cell == service; },
                              [&] { return ServiceFields(service); });
            SetText(rec.Direction, known.direction);
            SetText(rec.Service, known.service);
            SetText(rec.ServicePrep, known.prep);
            FR::SetHtmlText(rec.ZonePC, zonePC, true);
            FR::SetHtmlText(rec.ZoneVTK, zoneVTK, true);
            SetText(rec.local_MG_roum, known.zone);
            rec.Duration = Moscow::QuantityMinutes(quantity);
            rec.Cost = PlainFields::Cost(cost);
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
            callDelivered = true;
        }
        // A number without calls is still listed.
        if (!stopped && !callDelivered)
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(), Rtl::Currency(), 0);
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var2
