/*
 * Accumulates calls per subscriber and per day and turns them into the tables of client 175's
 * report, and also names its workbook. AddToGroups takes one record at a time and fills two maps
 * under tab-joined text keys. AbonentRows and SevenDayBlocks read those maps without changing
 * them, so they can run in either order once the records are in. The letters b to s name the
 * values of a row; g, j and n are shares that AbonentRows works out itself.
 */
#include "reports/client175.h"

#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/txexception.h"

#include <algorithm>
#include <cmath>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;

namespace {

const QString Tab = QStringLiteral("\t");

// The date of a key: its first 8 characters.
QDate KeyDateToDateTime(const QString &key) {
    return QDate::fromString(key.left(8), QStringLiteral("yyyyMMdd"));
}

QString DateText(const QString &yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"))
        .toString(QStringLiteral("dd.MM.yyyy"));
}

double Round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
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
                               const QString &Service, const QString &ServicePrep, char Direction,
                               qint64 Duration, const QColor &AbonColor) {
    // The entry is created before the record is sorted, so a subscriber with nothing but internet
    // or fee records still gets a row, of zeros. The last record's colour stays.
    TAbonent &a = FAbonents[AbonType + Tab + AbonAlias + Tab + AbonPrep10];
    a.Color = AbonColor;
    const bool out = Direction == 'O';
    if (ServicePrep == QLatin1String("SMS")) {
        // MMS come under the SMS service too and are told apart by "mms" in the service text. Each
        // message adds to its kind's total and to its direction: an outgoing MMS raises e and r,
        // an incoming SMS d and q.
        const bool mms = Service.contains(QLatin1String("mms"), Qt::CaseInsensitive);
        a.V[mms ? 'e' : 'd'] += 1;
        a.V[mms ? (out ? 'r' : 's') : (out ? 'p' : 'q')] += 1;
        return;
    }
    if (ServicePrep == QLatin1String("INTERNET") || CommonMethods::IsItPlata(ServicePrep))
        return;
    // Each pair adds up to its total: b = h + l for calls, f = k + o for durations, and further
    // down c = i + m.
    a.V['b'] += 1;
    a.V['f'] += Duration;
    a.V[out ? 'h' : 'l'] += 1;
    a.V[out ? 'k' : 'o'] += Duration;
    const QString low = Service.toLower();
    if (low.contains(QStringLiteral("телеф")) || low.contains(QStringLiteral("переадр"))) {
        a.V['c'] += 1;
        a.V[out ? 'i' : 'm'] += 1;
        // A call without a date counts on the day a date of 0 stands for.
        const QString day =
            CallDateTime ? QString::number(CallDateTime).left(8) : QStringLiteral("18991230");
        // The date leads the key so that the sorted keys run in time order, which SevenDayBlocks
        // relies on. The subscriber's type is left out, so the same number and alias under two
        // types share an entry.
        FSevenDays[day + Tab + AbonPrep10 + Tab + AbonAlias] += Duration;
    }
}

QVector<TCustomer175::TAbonentRow> TCustomer175::AbonentRows() const {
    double sf = 0, sk = 0, so = 0;
    for (const TAbonent &a : FAbonents) {
        sf += a.V.value('f');
        sk += a.V.value('k');
        so += a.V.value('o');
    }
    QVector<TAbonentRow> rows;
    rows.reserve(FAbonents.size());
    for (auto it = FAbonents.cbegin(); it != FAbonents.cend(); ++it) {
        const QStringList parts = it.key().split(Tab);
        TAbonentRow r;
        r.Type = parts.value(0);
        r.Alias = parts.value(1);
        r.Number = parts.value(2).trimmed();
        r.Color = it->Color;
        for (char l = 'b'; l <= 's'; ++l)
            r.V[size_t(l - 'b')] = it->V.value(QLatin1Char(l));
        // Gives the part's percentage of the column's sum: 90 of 360 seconds is 25. With a sum of
        // 0 the share stays 0 and nothing is divided.
        auto share = [&r](char part, char of, double sum) {
            if (sum != 0)
                r.V[size_t(of - 'b')] = Round4(r.Value(part) / sum * 100);
        };
        share('f', 'g', sf);
        share('k', 'j', sk);
        share('o', 'n', so);
        rows.append(r);
    }
    // CompareByTalkSecondsDesc; equal times keep the order of their keys.
    std::stable_sort(rows.begin(), rows.end(), [](const TAbonentRow &x, const TAbonentRow &y) {
        return x.Value('f') > y.Value('f');
    });
    return rows;
}

QVector<TCustomer175::TBlock> TCustomer175::SevenDayBlocks() const {
    QVector<TBlock> blocks;
    const QStringList keys = FSevenDays.keys(); // sorted, by date first
    // AddSevenDayBlock over keys [from, to).
    auto add = [&](int from, int to, bool total) {
        TBlock b;
        b.Number = int(blocks.size()) + 1;
        b.Total = total;
        b.First = KeyDateToDateTime(keys[from]);
        b.Last = KeyDateToDateTime(keys[to - 1]);
        QMap<QString, double> sums;
        for (int i = from; i < to; ++i) {
            const QStringList parts = keys[i].split(Tab);
            if (parts.size() != 3)
                throw TxException(QStringLiteral("Неправильный ключ"),
                                  {QStringLiteral("{5243DA23-A115-4663-97A8-7FB946FD9440}")});
            sums[parts[1] + Tab + parts[2]] += FSevenDays.value(keys[i]);
        }
        QVector<std::pair<QString, double>> list(sums.keyValueBegin(), sums.keyValueEnd());
        // CompareByDurationDesc.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &x, const auto &y) { return x.second > y.second; });
        // Summed over the whole block, not the ten rows kept below, so the shown shares may add up
        // to less than 100.
        double all = 0;
        for (const auto &p : list)
            all += p.second;
        for (int i = 0; i < list.size() && i < 10; ++i) {
            const QStringList parts = list[i].first.split(Tab);
            if (parts.size() != 2)
                throw TxException(QStringLiteral("Неправильный ключ"),
                                  {QStringLiteral("{17647BA4-E938-466F-814A-05109171EF50}")});
            const QString name = parts[1].isEmpty() ? parts[0] : parts[1];
            // A block whose calls all lasted 0 seconds has no shares to speak of.
            b.Rows.append({i + 1, name, all > 0 ? list[i].second / all * 100 : 0});
        }
        blocks.append(b);
    };
    int start = 0;
    // The end date is included, so a block from 1 March runs to 8 March; the next starts at the
    // first later date with calls, say 12 March. The first key passes its own test, so start moves
    // on each time.
    while (start < keys.size()) {
        // A block takes the keys up to 7 days (168 hours) after its first date.
        const QDate d = KeyDateToDateTime(keys[start]);
        int end = start;
        while (end < keys.size() && KeyDateToDateTime(keys[end]) <= d.addDays(7))
            ++end;
        add(start, end, false);
        start = end;
    }
    // The total block comes last with the next number, 4 after three blocks, and is added even
    // when there is just one; with no keys the result is empty.
    if (!keys.isEmpty())
        add(0, int(keys.size()), true);
    return blocks;
}

QString TCustomer175::GetExcelFileName(const Classes::CalcPhoneSvod::TPhoneSvod &S) {
    // A phone in no directory has no alias: its number names the workbook, so that the file
    // neither goes nameless (hidden) nor takes the name of another such phone.
    const QString name =
        S.PhoneAliasFromAnySprav().isEmpty() ? S.PhoneNum : S.PhoneAliasFromAnySprav();
    if (S.DateBegin.isEmpty() || S.DateEnd.isEmpty())
        return name + QStringLiteral(".xlsx");
    // Only the date part of each bound is used: an alias Office gives "Office -
    // 01.03.2024-31.03.2024.xlsx".
    return name + QStringLiteral(" - ") + DateText(S.DateBegin.Text().left(8)) + QLatin1Char('-') +
           DateText(S.DateEnd.Text().left(8)) + QStringLiteral(".xlsx");
}

} // namespace Korimo::Forms::PhoneDetail
