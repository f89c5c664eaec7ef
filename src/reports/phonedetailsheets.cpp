/*
 * Turns the summary of a call-detail report into two filled layout sheets: one with the phone's
 * data and limits, one with the totals. The constructor adds both pages and loads their layouts,
 * so it has to run before Fill, which takes the summary from the report and passes it to the two
 * grid fillers. Each filler works out a text, mostly with a typed value behind it, and writes it
 * to the cell found by a string key. ExportSheets hands out the same live grids, so an export
 * carries what Fill last wrote.
 */
#include "reports/phonedetailsheets.h"

#include "analysis/phonesvod.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailreport.h"

#include <QTabWidget>

// Outside any namespace, as the resource macro needs.
static void InitSheetLayouts() {
    // Forces the compiled-in resources to register; when they are linked from a static library the
    // linker may otherwise drop their initialiser and the layouts could not be found.
    Q_INIT_RESOURCE(phonedetail);
}

namespace Korimo::Forms::PhoneDetail {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

QString PhoneInfoLayoutName() {
    return QStringLiteral("detalizacia_informacia_o_telefone_asg");
}

QString SvodLayoutName() {
    return QStringLiteral("detalizacia_svodniy_otchet_asg");
}

QString YesNoText(bool Flag) {
    return Flag ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// 0 is a real limit and gives "0"; only a negative value means that there is none.
QString LimitText(int Limit) {
    return Limit < 0 ? QStringLiteral("Без лимита") : QString::number(Limit);
}

namespace {

// A figure's text with the typed value behind it.
struct TFigure {
    QString Text;
    // Left at its default for plain texts and for figures that do not apply.
    Platform::TCellData Data;
};

// The key is read as Latin-1, so keys have to stay in that range. A default figure is written too
// and gives the cell an empty text.
void FillFigure(Platform::TAdvStringGrid &Grid, const char *Key, const TFigure &Value) {
    GridCells::FillASGCell(Grid, QLatin1String(Key), Value.Text, Value.Data);
}

// Cuts by position without checking the text: "20240305" gives "05" + "03" + "2024", so
// "05.03.2024". An empty text leaves just the two dots.
QString DateText(const QString &yyyymmdd) {
    return yyyymmdd.mid(6, 2) + QLatin1Char('.') + yyyymmdd.mid(4, 2) + QLatin1Char('.') +
           yyyymmdd.left(4);
}

} // namespace

QString DetailPeriodText(const QString &DateBegin, const QString &DateEnd) {
    // A Latin "c", as the sheet has always shown it.
    return QStringLiteral("c ") + DateText(DateBegin) + QStringLiteral(" по ") + DateText(DateEnd);
}

// The limit type decides which limit cells and which payment answers get a value; the remaining
// ones are written empty.
void FillPhoneInfoGrid(Platform::TAdvStringGrid &Grid, const TPhoneSvod &PhoneSvod) {
    try {
        const auto &L = PhoneSvod.Limits();
        auto fill = [&](const char *key, const QString &value) {
            GridCells::FillASGCell(Grid, QLatin1String(key), value);
        };
        fill("PhoneNumber", PhoneSvod.PhoneNum);
        fill("SotrudName", PhoneSvod.SotrudName());
        fill("Department", PhoneSvod.Department());
        fill("Posit", PhoneSvod.Posit());
        fill("Email", PhoneSvod.Email());
        // A limit's text and, but for no limit, its number.
        auto limit = [](int v) {
            // No typed number goes behind "Без лимита", so the cell does not carry a negative
            // figure. 500 gives "500" with the integer 500, and 0 gives "0" with the integer 0.
            return TFigure{LimitText(v),
                           v < 0 ? Platform::TCellData() : Platform::TCellData::Integer(v)};
        };
        fill("limit_type", L.limit_type_descript);
        const QString &t = L.limit_type;
        // All six start empty and the branch of the limit type sets only its own. A type without a
        // branch, such as "N", leaves them all empty.
        TFigure total, local, mg, roum, sms, inet;
        if (t == QLatin1String("T")) {
            // Types "T" and "F" share the limit_money_Total cell but read different fields of the
            // limits.
            total = limit(L.limit_money_Total);
        } else if (t == QLatin1String("F")) {
            total = limit(L.limit_money_Full);
        } else if (t == QLatin1String("M")) {
            local = limit(L.limit_money_Local);
            mg = limit(L.limit_money_MG);
            roum = limit(L.limit_money_rouming);
            sms = limit(L.limit_money_SMS);
            inet = limit(L.limit_money_Internet);
        } else if (t == QLatin1String("V")) {
            // Volumes go to the same five cells as the money limits of type "M", so the number in
            // a cell does not tell by itself which of the two it is.
            local = limit(L.limit_volume_Local);
            mg = limit(L.limit_volume_MG);
            roum = limit(L.limit_volume_rouming);
            sms = limit(L.limit_volume_SMS);
            inet = limit(L.limit_volume_Internet);
        }
        // Every key is written, the empty figures included; a skipped one would keep whatever its
        // cell held before.
        FillFigure(Grid, "limit_money_Total", total);
        FillFigure(Grid, "limit_local", local);
        FillFigure(Grid, "limit_MG", mg);
        FillFigure(Grid, "limit_rouming", roum);
        FillFigure(Grid, "limit_SMS", sms);
        FillFigure(Grid, "limit_Internet", inet);
        QString sotrud, partner, abon, other;
        // The answers stay empty, not "Нет", where they do not apply: all four for "Все телефоны"
        // and for type "F", and the two about calls for type "N". The other types get all four.
        if (PhoneSvod.PhoneNum != QStringLiteral("Все телефоны") && t != QLatin1String("F")) {
            if (t != QLatin1String("N")) {
                sotrud = YesNoText(L.call_to_sotrud_pay_org);
                partner = YesNoText(L.call_to_partner_pay_org);
            }
            abon = YesNoText(L.abon_plata_pay_org);
            other = YesNoText(L.other_plata_pay_org);
        }
        fill("call_to_sotrud_pay_org", sotrud);
        fill("call_to_partner_pay_org", partner);
        fill("abon_plata_pay_org", abon);
        fill("other_plata_pay_org", other);
    } catch (const std::exception &e) {
        // Adds the function's name and id and keeps the caught exception as the cause. What does
        // not derive from std::exception passes through unwrapped.
        throw TxException(QStringLiteral("FillPhoneInfoGrid"),
                          {QStringLiteral("{5A0E7C3B-2D91-4B6F-A8E4-7C1D9F2B6E05}")}, &e);
    }
}

// Takes the summary as non-const because the branch for client 213 writes to it.
void FillSvodGrid(Platform::TAdvStringGrid &Grid, TPhoneSvod &S, int ClientNumber) {
    try {
        auto fill = [&](const char *key, const TFigure &value) { FillFigure(Grid, key, value); };
        auto text = [](const QString &v) { return TFigure{v, {}}; };
        // Text and typed value are made from the same amount with the same argument, so that the
        // two match.
        auto money = [](Currency v) {
            return TFigure{GridCells::FloatToCell(v, -1), GridCells::FloatToData(v, -1)};
        };
        auto sec = [](quint64 v) {
            return TFigure{GridCells::SecToCell(v), GridCells::SecToData(qint64(v))};
        };
        auto cnt = [](qint64 v) {
            return TFigure{GridCells::IntToCell(v), GridCells::IntToData(v)};
        };
        // Unlike cnt, this writes the bare digits without going through GridCells, so a count of 0
        // shows as "0".
        auto number = [](quint64 v) {
            return TFigure{QString::number(v), Platform::TCellData::Integer(qint64(v))};
        };
        // Stands in for an average whose divisor is 0, which leaves the cell empty.
        const TFigure none;

        fill("DetailPeriod", text(DetailPeriodText(S.DateBegin, S.DateEnd)));
        fill("PhoneNumber", text(S.PhoneNum));
        fill("SotrudName", text(S.SotrudName()));
        fill("CallsCount", cnt(S.TotalCallsCount()));
        fill("TotalMin", sec(S.Total_Inp_Sec() + S.Total_Out_Sec()));
        // The cast comes before the addition, so the sum is made in 64 bits.
        fill("TotalSMS", cnt(qint64(S.SMS_Inp_Count()) + S.SMS_Out_Count()));
        // The bytes are added first and then cut to whole units of 1024. With 1536 in and 1536 out
        // this gives 3, while the separate InpInternet and OutInternet cells give 1 each, so the
        // total can be one more than their sum.
        fill("TotalInternet",
             cnt(qint64((S.Internet_Inp_Bytes() + S.Internet_Out_Bytes()) / 1024)));
        fill("TotalInpMin", sec(S.Total_Inp_Sec()));
        fill("TotalOutMin", sec(S.Total_Out_Sec()));
        fill("OutMinAfter60", sec(S.Total_Out_Sec_RoundBySecAfter60()));
        fill("OutMinMinutes", sec(S.Total_Out_Sec_RoundByMinutes()));
        fill("TotalCallMoney", money(S.Total_Inp_Sec_Money() + S.Total_Out_Sec_Money()));
        // Both sums are widened to 64 bits before adding. The average duration below divides by
        // the first one, the average cost by the second.
        const quint64 secCount = quint64(S.Total_Inp_Sec_Count()) + S.Total_Out_Sec_Count();
        const quint64 payedCount =
            quint64(S.Total_Inp_Sec_Count_Payed()) + S.Total_Out_Sec_Count_Payed();
        fill("TotalSecCount", number(secCount));
        fill("TotalSecPayedCount", number(payedCount));
        // Whole seconds, the remainder dropped: 1000 seconds over 3 calls give 333.
        fill("AvgTotalMin",
             secCount == 0 ? none : sec((S.Total_Inp_Sec() + S.Total_Out_Sec()) / secCount));
        // Each direction is guarded by its own count, so a period with outgoing calls only leaves
        // this average empty and still fills the next one.
        fill("AvgTotalInpMin", S.Total_Inp_Sec_Count() == 0
                                   ? none
                                   : sec(S.Total_Inp_Sec() / S.Total_Inp_Sec_Count()));
        fill("AvgTotalOutMin", S.Total_Out_Sec_Count() == 0
                                   ? none
                                   : sec(S.Total_Out_Sec() / S.Total_Out_Sec_Count()));
        // Divided by the paid calls, not by all of them. The division runs in double and the
        // result is rounded to 4 decimals: 10 over 3 paid calls gives 3.3333.
        fill("AvgTotalCallMoney",
             payedCount == 0
                 ? none
                 : money(Currency::FromDouble(
                             (S.Total_Inp_Sec_Money() + S.Total_Out_Sec_Money()).ToDouble() /
                             double(payedCount))
                             .RoundTo(4)));
        fill("TotalSotrudMin", sec(S.Sotrud_Out_Sec() + S.Sotrud_Inp_Sec()));
        fill("NaSotrud", money(S.Sotrud_Total_Money()));
        fill("TotalPartnerMin", sec(S.Partner_Out_Sec() + S.Partner_Inp_Sec()));
        fill("NaPartner", money(S.Partner_Total_Money()));
        fill("TotalKnownMin", sec(S.Known_Out_Sec() + S.Known_Inp_Sec()));
        fill("NaKnown", money(S.Known_Total_Money()));
        fill("TotalPersonalMin", sec(S.Personal_Total_Sec()));
        fill("Personal", money(S.Personal_Total_Money()));
        fill("TotalMoney", money(S.TotalMoney_only_calls()));
        fill("AbonPlata", money(S.abon_plata()));
        fill("OtherPlata", money(S.other_plata()));
        // The zero is written into the summary itself, so whoever reads it after this call gets 0
        // as well. This has to come before NaSotrud_abon_Money is filled, which shows the second
        // of the two values: -12.50 appears there as 0.
        if (ClientNumber == 213) {
            if (S.na_sotrudnika() < Currency())
                S.na_sotrudnika_Ref() = Currency();
            if (S.na_sotrudnika_with_abon_and_other() < Currency())
                S.na_sotrudnika_with_abon_and_other_Ref() = Currency();
        }
        fill("NaSotrud_abon_Money", money(S.na_sotrudnika_with_abon_and_other()));
        fill("NaOrg_abon_Money", money(S.na_organizaciyu_with_abon_and_other()));
        fill("Total_abon_Money", money(S.TotalMoneyCalculated_with_abon_and_other()));
        fill("OutLocalMin", sec(S.Local_Out_Sec()));
        fill("InpLocalMin", sec(S.Local_Inp_Sec()));
        fill("TotalLocalMin", sec(S.Local_Out_Sec() + S.Local_Inp_Sec()));
        fill("OutLocalMoney", money(S.Local_Out_Money()));
        fill("InpLocalMoney", money(S.Local_Inp_Money()));
        fill("TotalLocalMoney", money(S.Local_Out_Money() + S.Local_Inp_Money()));
        // Only the outgoing side is read for MG, so its total is the outgoing figure alone.
        fill("TotalMGMin", sec(S.MG_Out_Sec()));
        fill("TotalMGMoney", money(S.MG_Out_Money()));
        fill("OutRoumMin", sec(S.Rouming_Out_Sec()));
        fill("InpRoumMin", sec(S.Rouming_Inp_Sec()));
        fill("TotalRoumMin", sec(S.Rouming_Out_Sec() + S.Rouming_Inp_Sec()));
        fill("OutRoumMoney", money(S.Rouming_Out_Sec_Money()));
        fill("InpRoumMoney", money(S.Rouming_Inp_Sec_Money()));
        fill("TotalRoumMoney", money(S.Rouming_Out_Sec_Money() + S.Rouming_Inp_Sec_Money()));
        fill("OutSotrudMin", sec(S.Sotrud_Out_Sec()));
        fill("InpSotrudMin", sec(S.Sotrud_Inp_Sec()));
        fill("OutSotrudMoney", money(S.Sotrud_Out_Money()));
        fill("InpSotrudMoney", money(S.Sotrud_Inp_Money()));
        fill("TotalSotrudMoney", money(S.Sotrud_Out_Money() + S.Sotrud_Inp_Money()));
        fill("OutPartnerMin", sec(S.Partner_Out_Sec()));
        fill("InpPartnerMin", sec(S.Partner_Inp_Sec()));
        fill("OutPartnerMoney", money(S.Partner_Out_Money()));
        fill("InpPartnerMoney", money(S.Partner_Inp_Money()));
        fill("TotalPartnerMoney", money(S.Partner_Out_Money() + S.Partner_Inp_Money()));
        fill("OutSMSCnt", cnt(S.SMS_Out_Count()));
        fill("InpSMSCnt", cnt(S.SMS_Inp_Count()));
        fill("TotalSMSCnt", cnt(qint64(S.SMS_Out_Count()) + S.SMS_Inp_Count()));
        fill("OutSMSMoney", money(S.SMS_Out_Money()));
        fill("InpSMSMoney", money(S.SMS_Inp_Money()));
        fill("TotalSMSMoney", money(S.SMS_Out_Money() + S.SMS_Inp_Money()));
        fill("OutInternet", cnt(qint64(S.Internet_Out_Bytes() / 1024)));
        fill("InpInternet", cnt(qint64(S.Internet_Inp_Bytes() / 1024)));
        fill("OutInternetMoney", money(S.Internet_Out_Money()));
        fill("InpInternetMoney", money(S.Internet_Inp_Money()));
        fill("TotalInternetMoney", money(S.Internet_Out_Money() + S.Internet_Inp_Money()));
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("FillSvodGrid"),
                          {QStringLiteral("{8B4D2F61-7E3A-4C09-9D5B-1F6A3C8E2D47}")}, &e);
    }
}

namespace {

// Loads the layout as soon as the grid exists, since the fill functions look up their keys in it.
Platform::TAdvStringGrid *AddSheet(QTabWidget &Pages, QWidget *&Sheet, const QString &Name,
                                   const QString &GridName, const QString &Layout) {
    auto *grid = FormMethods::AddGridSheet(Pages, Sheet, Name, Name, GridName);
    GridCells::LoadASGFromResource(*grid, Layout);
    return grid;
}

} // namespace

// As a child of Pages the object is deleted together with the tab widget. The report is held by
// reference only and has to outlive it.
TPhoneDetailSheets::TPhoneDetailSheets(QTabWidget &Pages, TPhoneDetailReport &Report)
    : QObject(&Pages), FReport(Report) {
    // Has to come before the first AddSheet, which reads its layout from these resources.
    InitSheetLayouts();
    FInfo = AddSheet(Pages, FInfoSheet, QStringLiteral("tsPhoneInfo"),
                     QStringLiteral("ASG_PhoneInfo"), PhoneInfoLayoutName());
    FSvod = AddSheet(Pages, FSvodSheet, QStringLiteral("tsSvodReport"), QStringLiteral("ASG_Svod"),
                     SvodLayoutName());
}

void TPhoneDetailSheets::Fill(int ClientNumber) {
    // Without a summary both sheets keep their present contents.
    TPhoneSvod *svod = FReport.PhoneSvod();
    if (!svod)
        return;
    // Both grids are held in update mode over both fills. Each BeginUpdate needs its EndUpdate on
    // the failing path too, hence the catch that closes both and rethrows.
    FInfo->BeginUpdate();
    FSvod->BeginUpdate();
    try {
        FillPhoneInfoGrid(*FInfo, *svod);
        FillSvodGrid(*FSvod, *svod, ClientNumber);
    } catch (...) {
        FInfo->EndUpdate();
        FSvod->EndUpdate();
        throw;
    }
    FInfo->EndUpdate();
    FSvod->EndUpdate();
}

// The grids are passed as pointers, not copied, and stay owned by the window. The last member
// names the phone number's cell, so moving that cell in a layout means changing its pair here.
QList<TPhoneDetailExportSheet> TPhoneDetailSheets::ExportSheets() const {
    using TKind = TPhoneDetailExportSheet::TKind;
    // The phone number stays text (leading zeros included) in both layouts.
    return {{QStringLiteral("Информация о телефоне"), FInfo, -1, {}, {}, TKind::Form, {{1, 1}}},
            {QStringLiteral("Сводный отчет"), FSvod, -1, {}, {}, TKind::Form, {{2, 4}}}};
}

} // namespace Korimo::Forms::PhoneDetail
