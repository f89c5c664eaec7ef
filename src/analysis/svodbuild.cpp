#include "analysis/svodbuild.h"

#include "analysis/phonesvodcollection.h"
#include "analysis/svodreestr.h"
#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"
#include "storage/reestrphonetype.h"
#include "storage/tbase.h"

#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace Korimo::Classes::CalcPhoneSvod {

QString SvodPeriodCondition(const QString &DateBegin, const QString &DateEnd,
                            QVariantList &Values) {
    if (DateBegin.isEmpty() || DateEnd.isEmpty())
        return QStringLiteral("1=1");
    Values << DateBegin + QStringLiteral("000000") << DateEnd + QStringLiteral("999999");
    return QStringLiteral("(CallDateTime>=? and CallDateTime<?)");
}

void OpenSvodReestr(Platform::TADOQuery &ADOReestr, int LastDigits) {
    Platform::TADOConnection *c = ADOReestr.Connection();
    const Platform::TDbDriver driver = c ? c->Driver() : Platform::TDbDriver::SQLite;
    ADOReestr.Close();
    ADOReestr.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    ADOReestr.ClearParameters();
    ADOReestr.SetSQL(QStringLiteral("select %1 as PhoneNum10, * from reestr_Phones")
                         .arg(Platform::TSqlDialect::Right(driver, QStringLiteral("PhoneNum10"),
                                                           QString::number(qMax(0, LastDigits)))));
    ADOReestr.Open();
}

namespace {

// The detail stream's statement and its bound values.
QString SvodDetailSql(Platform::TDbDriver driver, const TBase &Base, const QString &DateBegin,
                      const QString &DateEnd, QVariantList &values) {
    QString where = SvodPeriodCondition(DateBegin, DateEnd, values);
    // Against bounds of digits alone the column's case-insensitive order and the bytes' order
    // agree (no character folds to or from a digit), and the bytes cost no call per row.
    const auto digits = [](const QVariant &v) {
        const QString t = v.toString();
        return std::all_of(t.cbegin(), t.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    if (driver == Platform::TDbDriver::SQLite && !values.isEmpty() &&
        std::all_of(values.cbegin(), values.cend(), digits))
        where =
            QStringLiteral("(CallDateTime collate binary>=? and CallDateTime collate binary<?)");
    // Sorted bytewise (the columns' own collation costs a call per comparison): identical
    // numbers still follow one another, and date texts are digits. The sort keys are the
    // columns read, by position, so that the sort keeps each value once.
    const QString binary = driver == Platform::TDbDriver::SQLite ? QStringLiteral(" collate binary")
                                                                 : QStringLiteral(" collate \"C\"");
    return QStringLiteral("select PhoneNum%3 as PhoneNum, CallDateTime%3 as CallDateTime, "
                          "AbonentPrep, Duration, Direction, Service, ServicePrep, local_MG_roum, "
                          "Cost from %1 where %2 order by 1, 2, NN")
        .arg(Base.OneOrManyDetailTablesForSelect(), where, binary);
}

// The rows of a forward cursor as a row source.
class TCursorSvodRows : public TSvodRowSource {
public:
    explicit TCursorSvodRows(std::unique_ptr<Platform::TForwardCursor> cursor)
        : FCursor(std::move(cursor)) {}

    bool Eof() const override { return FCursor->Eof(); }
    void Next() override { FCursor->Next(); }
    int ColumnIndex(const QString &Name, bool Required) const override {
        // Each phone's summary asks for its columns again: the answers are kept.
        auto known = std::find_if(FColumns.cbegin(), FColumns.cend(),
                                  [&](const auto &c) { return c.first == Name; });
        if (known == FColumns.cend()) {
            FColumns.emplace_back(Name, FCursor->ColumnIndex(Name));
            known = FColumns.cend() - 1;
        }
        const int i = known->second;
        if (i < 0 && Required)
            Platform::RaiseDbError(QStringLiteral("Field '%1' not found").arg(Name));
        return i;
    }
    QString Text(int Column) const override { return FCursor->Text(Column); }
    bool IsText(int Column, const QString &Value) const override {
        return FCursor->IsText(Column, Value);
    }
    qint64 Integer(int Column) const override { return FCursor->Int64(Column); }
    Rtl::Currency Money(int Column) const override { return FCursor->Money(Column); }

protected:
    std::unique_ptr<Platform::TForwardCursor> FCursor;

private:
    mutable std::vector<std::pair<QString, int>> FColumns;
};

// The cursor's rows, the stored cost of each row it leaves added to its day. The date and
// cost the build reads of a row are kept, so a row is not read twice.
class TDaySumSvodRows final : public TCursorSvodRows {
public:
    TDaySumSvodRows(std::unique_ptr<Platform::TForwardCursor> cursor, TSvodDaySums &Sums)
        : TCursorSvodRows(std::move(cursor)), FSums(Sums),
          FDate(FCursor->ColumnIndex(QStringLiteral("CallDateTime"))),
          FCost(FCursor->ColumnIndex(QStringLiteral("Cost"))) {
        FSums.Usable = FDate >= 0 && FCost >= 0;
    }
    void Next() override {
        if (FSums.Usable && !FCursor->Eof())
            Add();
        FHaveDate = FHaveCost = false;
        FCursor->Next();
    }
    QString Text(int Column) const override {
        if (Column != FDate || Column < 0)
            return FCursor->Text(Column);
        return DateText();
    }
    Rtl::Currency Money(int Column) const override {
        if (Column != FCost || Column < 0)
            return FCursor->Money(Column);
        return Cost();
    }

private:
    const QString &DateText() const {
        if (!FHaveDate) {
            FDateText = FCursor->Text(FDate);
            FHaveDate = true;
        }
        return FDateText;
    }
    Rtl::Currency Cost() const {
        if (!FHaveCost) {
            FCostValue = FCursor->Money(FCost);
            FHaveCost = true;
        }
        return FCostValue;
    }
    void Add() {
        const QStringView day = QStringView(DateText()).left(8);
        if (!FLast || !(day == QStringView(FLastDay))) {
            FLastDay = day.toString();
            FLast = &FSums.Days[FLastDay];
        }
        *FLast += Cost();
    }

    TSvodDaySums &FSums;
    int FDate, FCost;
    QString FLastDay;
    Rtl::Currency *FLast = nullptr;
    mutable QString FDateText;
    mutable Rtl::Currency FCostValue;
    mutable bool FHaveDate = false, FHaveCost = false;
};

// No rows: the summary of a phone without calls.
class TNoSvodRows : public TSvodRowSource {
public:
    bool Eof() const override { return true; }
    void Next() override {}
    int ColumnIndex(const QString &, bool) const override { return -1; }
    QString Text(int) const override { return QString(); }
    qint64 Integer(int) const override { return 0; }
    Rtl::Currency Money(int) const override { return Rtl::Currency(); }
};

} // namespace

int SortThreads() {
    return qBound(0, QThread::idealThreadCount() - 1, 4);
}

void OpenSvodDetail(Platform::TADOQuery &ADODetail, const TBase &Base, const QString &DateBegin,
                    const QString &DateEnd) {
    Platform::TADOConnection *c = ADODetail.Connection();
    QVariantList values;
    const QString sql = SvodDetailSql(c ? c->Driver() : Platform::TDbDriver::SQLite, Base,
                                      DateBegin, DateEnd, values);
    ADODetail.Close();
    ADODetail.SetCursorLocation(Platform::TCursorLocation::clUseServer);
    ADODetail.ClearParameters();
    for (const QVariant &v : values)
        ADODetail.AddParameter(v);
    ADODetail.SetSQL(sql);
    ADODetail.Open();
}

std::unique_ptr<TSvodRowSource> OpenSvodRows(Platform::TADOConnection *DetailConnection,
                                             const TBase &Base, const QString &DateBegin,
                                             const QString &DateEnd, TSvodDaySums *DaySums) {
    QVariantList values;
    const QString sql = SvodDetailSql(DetailConnection->Driver(), Base, DateBegin, DateEnd, values);
    // The ordering is most of the stream's cost: SQLite may sort with helper threads.
    // Its sorter keeps runs of the connection's cache size in memory: runs of the smallest
    // size sort as fast and take less room; the cache size is set back once the rows are
    // sorted (the first row read).
    const bool sqlite = DetailConnection->Driver() == Platform::TDbDriver::SQLite;
    qint64 cacheSize = 0;
    if (sqlite) {
        DetailConnection->Execute(QStringLiteral("pragma threads=%1").arg(SortThreads()));
        cacheSize = Platform::TForwardCursor(DetailConnection, QStringLiteral("pragma cache_size"))
                        .Int64(0);
        DetailConnection->Execute(QStringLiteral("pragma cache_size=%1").arg(SortCacheKb));
    }
    std::unique_ptr<Platform::TForwardCursor> cursor;
    try {
        cursor = std::make_unique<Platform::TForwardCursor>(DetailConnection, sql, values);
    } catch (...) {
        if (sqlite)
            DetailConnection->Execute(QStringLiteral("pragma cache_size=%1").arg(cacheSize));
        throw;
    }
    if (sqlite) {
        DetailConnection->Execute(QStringLiteral("pragma cache_size=%1").arg(cacheSize));
        // The pages the sort cached are not read again: give their room back now.
        DetailConnection->Execute(QStringLiteral("pragma shrink_memory"));
    }
    if (DaySums)
        return std::make_unique<TDaySumSvodRows>(std::move(cursor), *DaySums);
    return std::make_unique<TCursorSvodRows>(std::move(cursor));
}

void BuildPhoneSvods(TPhoneSvodCollection &Svods, Platform::TADOQuery &ADOReestr,
                     TSvodRowSource &ADODetail, const TSvodBuildParams &Params,
                     const std::function<QString(const QString &)> &SvodIdOf,
                     const std::function<bool(const TPhoneSvod &)> &OnPhone,
                     const std::function<bool(const QString &SvodID)> &Wanted,
                     const QStringList &AlsoPhones) {
    auto total = std::make_unique<TPhoneSvod>(QStringLiteral("TOTAL"));
    total->DateBegin = QStringLiteral("99999999");
    total->DateEnd = QStringLiteral("00000000");
    const int phoneCol = ADODetail.ColumnIndex(QStringLiteral("PhoneNum"), false);
    const auto idOf = [&](const QString &phone) {
        return SvodIdOf ? SvodIdOf(phone) : phone.isEmpty() ? EmptySvodId() : phone;
    };
    QElapsedTimer pump;
    // The registry is read once for the phones and the counterparts of every row; a query that
    // cannot be read so is left to the lookups of each summary and row (which report it as
    // before).
    std::unique_ptr<TSvodReestr> reestr;
    if (!Params.Reestr && (!ADODetail.Eof() || !AlsoPhones.isEmpty())) {
        try {
            reestr = std::make_unique<TSvodReestr>(ADOReestr);
        } catch (const std::exception &) {
            reestr.reset();
        }
    }
    TSvodRowAids aids;
    aids.Progress = Params.Progress;
    aids.Reestr = Params.Reestr ? Params.Reestr : reestr.get();
    aids.Pump = &pump;
    const auto add = [&](const QString &phone, const QString &id, TSvodRowSource &rows) {
        auto svod = std::make_unique<TPhoneSvod>(id);
        svod->CalcSvodForPhone(phone, Params.ServTypes, ADOReestr, rows, Params.NDS_FACTOR,
                               Korimo::CompareDigits, Params.UseTotalPlataFromDetail,
                               Params.Settings, aids);
        TPhoneSvod &s = *svod;
        Svods.Add(svod);
        total->IncPhoneSvod(s);
        if (!s.DateBegin.isEmpty() && s.DateBegin < total->DateBegin)
            total->DateBegin = s.DateBegin;
        if (s.DateEnd > total->DateEnd)
            total->DateEnd = s.DateEnd;
        return !OnPhone || OnPhone(s);
    };
    bool going = true;
    while (going && !ADODetail.Eof()) {
        const QString phone = phoneCol >= 0 ? ADODetail.Text(phoneCol) : QString();
        const QString id = idOf(phone);
        if (Wanted && !Wanted(id)) {
            // The same test as the summary's own end of a phone's rows.
            do
                ADODetail.Next();
            while (!ADODetail.Eof() &&
                   (phoneCol < 0 || ADODetail.IsText(phoneCol, phone) ||
                    ADODetail.Text(phoneCol).compare(phone, Qt::CaseInsensitive) == 0));
            continue;
        }
        going = add(phone, id, ADODetail) && phoneCol >= 0;
    }
    if (going) {
        TNoSvodRows none;
        for (const QString &entry : AlsoPhones) {
            const QString phone = entry == EmptySvodId() ? QString() : entry;
            const QString id = idOf(phone);
            if (Svods.GetSvodByID(id))
                continue;
            if (!add(phone, id, none))
                break;
        }
    }
    total->PhoneNum = QStringLiteral("TOTAL");
    Svods.Add(total);
}

} // namespace Korimo::Classes::CalcPhoneSvod
