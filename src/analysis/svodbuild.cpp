#include "analysis/svodbuild.h"

#include "analysis/phonesvodcollection.h"
#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "storage/tbase.h"

#include <sqlite3.h>

#include <cstring>

namespace Korimo::Classes::CalcPhoneSvod {

QString SvodPeriodCondition(const QString &DateBegin, const QString &DateEnd,
                            QVariantList &Values) {
    if (DateBegin.isEmpty() || DateEnd.isEmpty())
        return QStringLiteral("1=1");
    Values << DateBegin + QStringLiteral("000000") << DateEnd + QStringLiteral("999999");
    return QStringLiteral("(CallDateTime>? and CallDateTime<?)");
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
    const QString where = SvodPeriodCondition(DateBegin, DateEnd, values);
    // Sorted bytewise (the columns' own collation costs a call per comparison): identical
    // numbers still follow one another, and date texts are digits.
    const QString binary = driver == Platform::TDbDriver::SQLite ? QStringLiteral(" collate binary")
                                                                 : QStringLiteral(" collate \"C\"");
    return QStringLiteral("select PhoneNum, CallDateTime, AbonentPrep, Duration, Direction, "
                          "Service, ServicePrep, local_MG_roum, Cost from %1 where %2 "
                          "order by PhoneNum%3, CallDateTime%3, NN")
        .arg(Base.OneOrManyDetailTablesForSelect(), where, binary);
}

// A forward stream of a SQLite statement read through the C API.
class TSqliteSvodRows : public TSvodRowSource {
public:
    TSqliteSvodRows(sqlite3 *db, const QString &sql, const QVariantList &values) : FDb(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &FStmt, nullptr) !=
            SQLITE_OK)
            Fail(QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2"), sql);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values[i].toString().toUtf8();
            sqlite3_bind_text(FStmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int n = sqlite3_column_count(FStmt);
        for (int i = 0; i < n; ++i)
            FNames << QString::fromUtf8(sqlite3_column_name(FStmt, i)).toLower();
        Step();
    }
    ~TSqliteSvodRows() override { sqlite3_finalize(FStmt); }

    bool Eof() const override { return !FRow; }
    void Next() override {
        if (FRow)
            Step();
    }
    int ColumnIndex(const QString &Name, bool Required) const override {
        const int i = int(FNames.indexOf(Name.toLower()));
        if (i < 0 && Required)
            Platform::RaiseDbError(QStringLiteral("Field '%1' not found").arg(Name));
        return i;
    }
    QString Text(int Column) const override {
        if (!FRow)
            return QString();
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(FStmt, Column)) : QString();
    }
    bool IsText(int Column, const QString &Value) const override {
        if (!FRow)
            return Value.isEmpty();
        if (Value != FUtf8Of) {
            FUtf8Of = Value;
            FUtf8 = Value.toUtf8();
        }
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
        const int n = sqlite3_column_bytes(FStmt, Column);
        return p ? n == FUtf8.size() && memcmp(p, FUtf8.constData(), size_t(n)) == 0
                 : Value.isEmpty();
    }
    int Integer(int Column) const override {
        switch (Type(Column)) {
        case SQLITE_INTEGER:
            return int(sqlite3_column_int64(FStmt, Column));
        case SQLITE_FLOAT:
            return int(qint64(sqlite3_column_double(FStmt, Column)));
        case SQLITE_NULL:
            return 0;
        default: {
            bool ok = false;
            const qint64 r = Text(Column).trimmed().toLongLong(&ok);
            if (!ok)
                throw Rtl::EConvertError(
                    QStringLiteral("'%1' is not a valid integer value").arg(Text(Column)));
            return int(r);
        }
        }
    }
    Rtl::Currency Money(int Column) const override {
        switch (Type(Column)) {
        case SQLITE_INTEGER:
            return Rtl::Currency::FromUnits(sqlite3_column_int64(FStmt, Column));
        case SQLITE_FLOAT:
            return Rtl::Currency::FromDouble(sqlite3_column_double(FStmt, Column));
        case SQLITE_NULL:
            return Rtl::Currency();
        default: {
            Rtl::Currency c;
            if (!Rtl::Currency::TryParse(Text(Column), c))
                throw Rtl::EConvertError(
                    QStringLiteral("'%1' is not a valid floating point value").arg(Text(Column)));
            return c;
        }
        }
    }

private:
    int Type(int Column) const { return FRow ? sqlite3_column_type(FStmt, Column) : SQLITE_NULL; }
    void Step() {
        const int rc = sqlite3_step(FStmt);
        FRow = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(QStringLiteral("Ошибка чтения данных: %1%2"), QString());
    }
    [[noreturn]] void Fail(const QString &fmt, const QString &sql) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(FDb));
        Platform::RaiseDbError(fmt.arg(err, sql.isEmpty() ? QString() : sql));
    }

    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
    QStringList FNames;
    bool FRow = false;
    // The last text IsText was asked about, and its bytes.
    mutable QString FUtf8Of;
    mutable QByteArray FUtf8;
};

// A query that the row source owns.
class TOwnedQueryRows : public TQuerySvodRows {
public:
    explicit TOwnedQueryRows(std::unique_ptr<Platform::TADOQuery> q)
        : TQuerySvodRows(*q), FQuery(std::move(q)) {}

private:
    std::unique_ptr<Platform::TADOQuery> FQuery;
};

} // namespace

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
                                             const QString &DateEnd) {
    if (DetailConnection->Driver() == Platform::TDbDriver::SQLite) {
        DetailConnection->Prepare();
        if (sqlite3 *db = DetailConnection->SqliteHandle()) {
            QVariantList values;
            const QString sql =
                SvodDetailSql(Platform::TDbDriver::SQLite, Base, DateBegin, DateEnd, values);
            auto rows = std::make_unique<TSqliteSvodRows>(db, sql, values);
            DetailConnection->NotifyCommand(sql);
            return rows;
        }
    }
    auto q = std::make_unique<Platform::TADOQuery>(DetailConnection);
    OpenSvodDetail(*q, Base, DateBegin, DateEnd);
    return std::make_unique<TOwnedQueryRows>(std::move(q));
}

void BuildPhoneSvods(TPhoneSvodCollection &Svods, Platform::TADOQuery &ADOReestr,
                     TSvodRowSource &ADODetail, const TSvodBuildParams &Params,
                     const std::function<QString(const QString &)> &SvodIdOf,
                     const std::function<bool(const TPhoneSvod &)> &OnPhone) {
    auto total = std::make_unique<TPhoneSvod>(QStringLiteral("TOTAL"));
    total->DateBegin = QStringLiteral("99999999");
    total->DateEnd = QStringLiteral("00000000");
    const int phoneCol = ADODetail.ColumnIndex(QStringLiteral("PhoneNum"), false);
    while (!ADODetail.Eof()) {
        const QString phone = phoneCol >= 0 ? ADODetail.Text(phoneCol) : QString();
        const QString id = SvodIdOf ? SvodIdOf(phone) : phone.isEmpty() ? EmptySvodId() : phone;
        auto svod = std::make_unique<TPhoneSvod>(id);
        svod->CalcSvodForPhone(phone, Params.ServTypes, ADOReestr, ADODetail, Params.NDS_FACTOR,
                               Korimo::CompareDigits, Params.UseTotalPlataFromDetail,
                               Params.Settings);
        TPhoneSvod &s = *svod;
        Svods.Add(svod);
        total->IncPhoneSvod(s);
        if (!s.DateBegin.isEmpty() && s.DateBegin < total->DateBegin)
            total->DateBegin = s.DateBegin;
        if (s.DateEnd > total->DateEnd)
            total->DateEnd = s.DateEnd;
        if (phoneCol < 0 || (OnPhone && !OnPhone(s)))
            break;
    }
    total->PhoneNum = QStringLiteral("TOTAL");
    Svods.Add(total);
}

} // namespace Korimo::Classes::CalcPhoneSvod
