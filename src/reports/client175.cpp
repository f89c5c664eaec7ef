#include "reports/client175.h"

#include "analysis/phonedetailbuild.h"
#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "forms/gridcells.h"
#include "platform/excel/workbook.h"

#include <algorithm>
#include <cmath>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
namespace PD = Classes::PhoneDetail;

namespace {

const QColor TotalColor(153, 0, 0);

QDate KeyDate(const QString &key) { return QDate::fromString(key.left(8), QStringLiteral("yyyyMMdd")); }

QString DateText(const QString &yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QString TCustomer175::TBlock::Title() const {
    const QString f = Total ? QStringLiteral("%1. За общий период с %2 по %3")
                            : QStringLiteral("%1. За период с %2 по %3");
    return f.arg(CommonMethods::IntToRome(Number), First.toString(QStringLiteral("dd.MM.yyyy")),
                 Last.toString(QStringLiteral("dd.MM.yyyy")));
}

void TCustomer175::AddToGroups(qint64 CallDateTime, const QString &AbonType,
                               const QString &AbonAlias, const QString &AbonPrep10,
                               const QString &Service, const QString &ServicePrep,
                               char Direction, int Duration, const QColor &AbonColor) {
    TAbonent &a = FAbonents[AbonType + QLatin1Char('\t') + AbonAlias + QLatin1Char('\t') + AbonPrep10];
    a.Color = AbonColor;
    const bool out = Direction == 'O';
    if (ServicePrep == QLatin1String("SMS")) {
        const bool mms = Service.contains(QLatin1String("mms"), Qt::CaseInsensitive);
        a.V[mms ? 'e' : 'd'] += 1;
        a.V[mms ? (out ? 'r' : 's') : (out ? 'p' : 'q')] += 1;
        return;
    }
    if (ServicePrep == QLatin1String("INTERNET") || CommonMethods::IsItPlata(ServicePrep))
        return;
    a.V['b'] += 1;
    a.V['f'] += Duration;
    a.V[out ? 'h' : 'l'] += 1;
    a.V[out ? 'k' : 'o'] += Duration;
    const QString low = Service.toLower();
    if (low.contains(QStringLiteral("телеф")) || low.contains(QStringLiteral("переадр"))) {
        a.V['c'] += 1;
        a.V[out ? 'i' : 'm'] += 1;
        const QString day = QString::number(CallDateTime).left(8);
        FSevenDays[day + QLatin1Char('\t') + AbonPrep10 + QLatin1Char('\t') + AbonAlias] += Duration;
    }
}

void TCustomer175::AddBuild(const PD::TPhoneDetailBuild &Build) {
    for (int i = 0; i < Build.Count(); ++i) {
        const PD::TDetailRow &r = Build.Row(i);
        const QString prep = r.IsPlata ? QStringLiteral("ABON_PLATA")
                             : r.Kind == PD::TRecordKind::Sms      ? QStringLiteral("SMS")
                             : r.Kind == PD::TRecordKind::Internet ? QStringLiteral("INTERNET")
                                                                   : QStringLiteral("CALL");
        const QString number = Build.Text(r.Abonent);
        const QString alias = Build.Text(r.AbonAlias);
        const QString type = PD::TPhoneDetailBuild::SpravName(r.Letter);
        const QColor color = PD::TPhoneDetailBuild::SpravColor(r.Letter);
        if (r.IsPlata)
            continue;
        AddToGroups(r.DateTime, type, alias, number.right(10), Build.Text(r.Service), prep,
                    r.Direction, r.Duration, color);
        const QString dt = QString::number(r.DateTime);
        QString len;
        if (prep == QLatin1String("SMS"))
            len = QStringLiteral("SMS/MMS");
        else if (prep == QLatin1String("INTERNET"))
            len = QString::number(qRound(r.Duration / 1024.0)) + QStringLiteral(" Кб");
        else
            len = GridCells::SecToCell(quint32(qMax(0, r.Duration)));
        QString shown = number;
        if (shown.startsWith(QLatin1Char('+')))
            shown.remove(0, 1);
        FFull.append({r.DateTime ? DateText(dt.left(8)) : QString(),
                      r.DateTime ? dt.mid(8, 2) + QLatin1Char(':') + dt.mid(10, 2) +
                                       QLatin1Char(':') + dt.mid(12, 2)
                                 : QString(),
                      CommonMethods::DirectionToStr(QString(QLatin1Char(r.Direction))), shown,
                      alias, type, len});
        FFullColors.append(color);
    }
}

QVector<TCustomer175::TBlock> TCustomer175::SevenDayBlocks() const {
    QVector<TBlock> blocks;
    const QStringList keys = FSevenDays.keys(); // sorted, by date first
    auto add = [&](int from, int to, bool total) {
        TBlock b;
        b.Number = int(blocks.size()) + 1;
        b.Total = total;
        b.First = KeyDate(keys[from]);
        b.Last = KeyDate(keys[to - 1]);
        QMap<QString, double> sums;
        for (int i = from; i < to; ++i) {
            const QStringList parts = keys[i].split(QLatin1Char('\t'));
            sums[parts.value(1) + QLatin1Char('\t') + parts.value(2)] += FSevenDays.value(keys[i]);
        }
        QVector<std::pair<QString, double>> list(sums.keyValueBegin(), sums.keyValueEnd());
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &x, const auto &y) { return x.second > y.second; });
        double all = 0;
        for (const auto &p : list)
            all += p.second;
        for (int i = 0; i < list.size() && i < 10; ++i) {
            const QStringList parts = list[i].first.split(QLatin1Char('\t'));
            const QString name = parts.value(1).isEmpty() ? parts.value(0) : parts.value(1);
            b.Rows.append({i + 1, name, all > 0 ? list[i].second / all * 100 : 0});
        }
        blocks.append(b);
    };
    int start = 0;
    while (start < keys.size()) {
        const QDate d = KeyDate(keys[start]);
        int end = start;
        while (end < keys.size() && KeyDate(keys[end]) <= d.addDays(7))
            ++end;
        add(start, end, false);
        start = end;
    }
    if (!keys.isEmpty())
        add(0, int(keys.size()), true);
    return blocks;
}

QString TCustomer175::GetExcelFileName(const Classes::CalcPhoneSvod::TPhoneSvod &S) {
    if (S.DateBegin.isEmpty() || S.DateEnd.isEmpty())
        return S.PhoneAliasFromAnySprav + QStringLiteral(".xlsx");
    return S.PhoneAliasFromAnySprav + QStringLiteral(" - ") + DateText(S.DateBegin.left(8)) +
           QLatin1Char('-') + DateText(S.DateEnd.left(8)) + QStringLiteral(".xlsx");
}

void TCustomer175::ExportToWorkbook(Platform::TWorkbook &Book,
                                    const Classes::CalcPhoneSvod::TPhoneSvod *S) const {
    for (const char *n : {"ДАТА и ВРЕМЯ", "По абонентам 2", "По 7 дней"})
        if (const int old = Book.IndexOf(QString::fromUtf8(n)))
            Book.RemoveSheet(old);
    Platform::TCellFormat bold;
    bold.Bold = true;
    Platform::TCellFormat red = bold;
    red.FontColor = TotalColor;

    // The seven-day blocks.
    Platform::TWorksheet &seven = Book.AddSheet(QStringLiteral("По 7 дней"), 1);
    const QStringList sevenTitles = {QStringLiteral("NN"), QStringLiteral("Собеседник"),
                                     QStringLiteral("Процент продолжи-тельности звонков от общего "
                                                    "времени разго-воров по детализации, %")};
    for (int c = 0; c < 3; ++c)
        seven.SetCell(1, c + 1, Platform::TExcelValue::FromText(sevenTitles[c]), bold);
    int row = 2;
    for (const TBlock &b : SevenDayBlocks()) {
        seven.SetCell(row, 1, Platform::TExcelValue::FromText(b.Title()), b.Total ? red : bold);
        seven.Merge(row, 1, 1, 3);
        ++row;
        for (const TBlockRow &r : b.Rows) {
            Platform::TCellFormat f = b.Total ? red : Platform::TCellFormat();
            seven.SetCell(row, 1, Platform::TExcelValue::FromNumber(r.Pos), f);
            seven.SetCell(row, 2, Platform::TExcelValue::FromText(r.Name), f);
            Platform::TCellFormat share = b.Total ? red : bold;
            share.Align = Qt::AlignRight;
            share.NumFormat = QStringLiteral("0.00");
            seven.SetCell(row, 3, Platform::TExcelValue::FromNumber(std::round(r.Share * 100) / 100),
                          share);
            ++row;
        }
    }

    // The counterparts, by talk time, largest first.
    Platform::TWorksheet &abon = Book.AddSheet(QStringLiteral("По абонентам 2"), 1);
    QString title = S ? S->PhoneAliasFromAnySprav : QString();
    if (S && !S->DateBegin.isEmpty() && !S->DateEnd.isEmpty())
        title += QStringLiteral("\r\n") + QStringLiteral("в период с %1 по %2")
                                             .arg(DateText(S->DateBegin.left(8)),
                                                  DateText(S->DateEnd.left(8)));
    Platform::TCellFormat head = bold;
    head.FontName = QStringLiteral("Arial");
    head.FontSize = 16;
    head.Align = Qt::AlignHCenter;
    head.Wrap = true;
    abon.SetCell(1, 1, Platform::TExcelValue::FromText(title), head);
    abon.Merge(1, 1, 1, 19);
    const QStringList abonTitles = {
        "Принадлежность", "Собеседник", "Телефон",
        "Всего звонков\r\n(все исх+вх, учитывая «пустые»)",
        "Всего звонков\r\n(все исх+вх, только по состоявшимся разговорам)",
        "Всего\r\nSMS\r\n(исх+вх)", "Всего\r\nMMS\r\n(исх+вх)",
        "Общая \r\nпродолж-ть\r\nвсех звонков",
        "Процент продолж-ти звонков от общего времени разговоров по детализации",
        "Кол-во исходящих вызовов всех (учитывая \"пустые\")",
        "Кол-во исходящих вызовов состоявшихся",
        "Процент продолж-ти исх. звонков от общего времени разговоров по детализации",
        "Общая\r\nпродолж-ть исходящих вызовов",
        "Кол-во входящих вызовов всех (учитывая \"пустые\")",
        "Кол-во входящих вызовов состоявшихся",
        "Процент продолж-ти вход. звонков от общего времени разговоров по детализации",
        "Общая\r\nпродолж-ть входящих звонков", "Кол-во исх. СМС", "Кол-во вх. СМС",
        "Кол-во исх. MMS", "Кол-во вх. MMS"};
    Platform::TCellFormat wrap = bold;
    wrap.Wrap = true;
    for (int c = 0; c < abonTitles.size(); ++c)
        abon.SetCell(2, c + 1, Platform::TExcelValue::FromText(abonTitles[c]), wrap);
    QVector<QString> keys = QVector<QString>(FAbonents.keyBegin(), FAbonents.keyEnd());
    std::stable_sort(keys.begin(), keys.end(), [this](const QString &x, const QString &y) {
        return FAbonents[x].V.value('f') > FAbonents[y].V.value('f');
    });
    double sf = 0, sk = 0, so = 0;
    for (const TAbonent &a : FAbonents) {
        sf += a.V.value('f');
        sk += a.V.value('k');
        so += a.V.value('o');
    }
    const QString letters = QStringLiteral("bcdefghijklmnopqrs");
    row = 3;
    for (const QString &k : keys) {
        const TAbonent &a = FAbonents[k];
        const QStringList parts = k.split(QLatin1Char('\t'));
        Platform::TCellFormat f;
        if (a.Color.isValid() && a.Color != QColor(Qt::white))
            f.FillColor = a.Color;
        for (int c = 0; c < 3; ++c)
            abon.SetCell(row, c + 1, Platform::TExcelValue::FromText(parts.value(c).trimmed()), f);
        for (int i = 0; i < letters.size(); ++i) {
            const QChar l = letters[i];
            double v = a.V.value(l);
            Platform::TCellFormat g = f;
            if (l == 'g' || l == 'j' || l == 'n') {
                const double sum = l == 'g' ? sf : l == 'j' ? sk : so;
                const double part = a.V.value(l == 'g' ? 'f' : l == 'j' ? 'k' : 'o');
                v = sum != 0 ? std::round(part / sum * 100 * 10000) / 10000 : 0;
                g.NumFormat = QStringLiteral("0.00");
            } else if (l == 'f' || l == 'k' || l == 'o') {
                abon.SetCell(row, i + 4,
                             Platform::TExcelValue::FromDateTime(v / 86400.0),
                             [&] { g.NumFormat = QStringLiteral("[h]:mm:ss"); return g; }());
                continue;
            }
            abon.SetCell(row, i + 4, Platform::TExcelValue::FromNumber(v), g);
        }
        ++row;
    }

    // Every call.
    Platform::TWorksheet &full = Book.AddSheet(QStringLiteral("ДАТА и ВРЕМЯ"), 1);
    const QStringList fullTitles = {"Дата",     "Время",        "Исх/Вх.",     "Телефон",
                                    "Собеседник", "Тип абонента", "Длительность"};
    for (int c = 0; c < fullTitles.size(); ++c)
        full.SetCell(1, c + 1, Platform::TExcelValue::FromText(fullTitles[c]), bold);
    Platform::TCellFormat text;
    text.NumFormat = QStringLiteral("@");
    for (int r = 0; r < FFull.size(); ++r) {
        Platform::TCellFormat f;
        if (FFullColors[r].isValid() && FFullColors[r] != QColor(Qt::white))
            f.FillColor = FFullColors[r];
        for (int c = 0; c < FFull[r].size(); ++c) {
            Platform::TCellFormat g = f;
            if (c == 3)
                g.NumFormat = QStringLiteral("@");
            full.SetCell(r + 2, c + 1, Platform::TExcelValue::FromText(FFull[r][c]), g);
        }
    }
    Book.SetActiveSheet(1);
}

} // namespace Korimo::Forms::PhoneDetail
