#include "shell/recordreceiver.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/format.h"
#include "storage/schema.h"

#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <sqlite3.h>

namespace Korimo::Forms::LoadDetails {

using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

enum Col {
    cPhoneNum,
    cCallDateTime,
    cAbonent,
    cAbonentPrep,
    cDuration,
    cDirection,
    cCallType,
    cService,
    cServicePrep,
    cSubService,
    cZonePC,
    cZoneVTK,
    cLocalMgRoum,
    cCost,
    ColCount
};

// Window messages are pumped at most this often: a pump per record would cost more than the
// insert itself.
constexpr qint64 PumpIntervalMs = 15;
constexpr qint64 PhoneLabelMs = 50;
constexpr qint64 CountLabelMs = 100;

bool Elapsed(QElapsedTimer &clock, qint64 ms) {
    if (!clock.isValid() || clock.elapsed() > ms) {
        clock.start();
        return true;
    }
    return false;
}

} // namespace

// Where the rows of one file go: one prepared insert inside the file's transaction.
class TRowWriter {
public:
    virtual ~TRowWriter() = default;
    virtual void SetText(int col, const QString &value) = 0;
    virtual void SetInt(int col, qint64 value) = 0;
    virtual void SetFloat(int col, double value) = 0;
    virtual void Append() = 0;
    virtual void Finish() = 0;
};

namespace {

// Server databases: the bulk appender of the database layer.
class TAppenderRowWriter final : public TRowWriter {
public:
    TAppenderRowWriter(Platform::TADOConnection *c, const QStringList &columns)
        : FAppender(c, QStringLiteral("Detail"), columns) {}
    void SetText(int col, const QString &value) override { FAppender.SetText(col, value); }
    void SetInt(int col, qint64 value) override { FAppender.SetInt(col, value); }
    void SetFloat(int col, double value) override { FAppender.SetFloat(col, value); }
    void Append() override { FAppender.Append(); }
    void Finish() override { FAppender.Finish(); }

private:
    Platform::TTableAppender FAppender;
};

// SQLite files: the texts are encoded into buffers kept for the whole file and bound in place,
// so a row costs no allocation.
class TSqliteRowWriter final : public TRowWriter {
public:
    TSqliteRowWriter(Platform::TADOConnection *c, const QStringList &columns) : FConnection(c) {
        QStringList cols, marks;
        for (const QString &n : columns) {
            cols << c->QuoteIdentifier(n);
            marks << QStringLiteral("?");
        }
        FSql = QStringLiteral("insert into Detail (%1) values (%2)")
                   .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        FDb = c->SqliteHandle();
        const QByteArray sql = FSql.toUtf8();
        if (sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &FStmt, nullptr) !=
            SQLITE_OK) {
            FStmt = nullptr;
            Fail();
        }
        FBuffers.resize(columns.size());
        FLast.resize(columns.size());
        FBound.fill(false, columns.size());
    }
    ~TSqliteRowWriter() override {
        if (FStmt)
            sqlite3_finalize(FStmt);
    }
    void SetText(int col, const QString &value) override {
        // A parameter keeps its value over a reset: a text repeated from the row before is
        // neither encoded nor bound again.
        QString &last = FLast[col];
        if (FBound[col] && (value.isSharedWith(last) || value == last))
            return;
        last = value;
        FBound[col] = true;
        QByteArray &b = FBuffers[col];
        const qsizetype n = value.size();
        b.resize(n * 3);
        char *d = b.data();
        char *const start = d;
        const char16_t *p = reinterpret_cast<const char16_t *>(value.utf16());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = p[i];
            if (u < 0x80) {
                *d++ = char(u);
            } else if (u < 0x800) {
                *d++ = char(0xC0 | (u >> 6));
                *d++ = char(0x80 | (u & 0x3F));
            } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 &&
                       p[i + 1] < 0xE000) {
                const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
                *d++ = char(0xF0 | (cp >> 18));
                *d++ = char(0x80 | ((cp >> 12) & 0x3F));
                *d++ = char(0x80 | ((cp >> 6) & 0x3F));
                *d++ = char(0x80 | (cp & 0x3F));
            } else {
                *d++ = char(0xE0 | (u >> 12));
                *d++ = char(0x80 | ((u >> 6) & 0x3F));
                *d++ = char(0x80 | (u & 0x3F));
            }
        }
        b.resize(d - start);
        if (sqlite3_bind_text(FStmt, col + 1, b.constData(), int(b.size()), SQLITE_STATIC) !=
            SQLITE_OK) {
            FBound[col] = false;
            Fail();
        }
    }
    void SetInt(int col, qint64 value) override {
        Check(sqlite3_bind_int64(FStmt, col + 1, value));
    }
    void SetFloat(int col, double value) override {
        Check(sqlite3_bind_double(FStmt, col + 1, value));
    }
    void Append() override {
        const int rc = sqlite3_step(FStmt);
        sqlite3_reset(FStmt);
        if (rc != SQLITE_DONE)
            Fail();
        ++FCount;
    }
    void Finish() override {
        if (FStmt) {
            sqlite3_finalize(FStmt);
            FStmt = nullptr;
        }
        if (FCount > 0)
            FConnection->NotifyCommand(FSql);
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            Fail();
    }
    [[noreturn]] void Fail() {
        const QString text = QString::fromUtf8(sqlite3_errmsg(FDb));
        Platform::RaiseDbError(
            QStringLiteral("Ошибка добавления записи в \"Detail\": %1\r\n%2").arg(text, FSql),
            Platform::ClassifyDbError(QString::number(sqlite3_extended_errcode(FDb)), text));
    }

    Platform::TADOConnection *FConnection;
    sqlite3 *FDb = nullptr;
    sqlite3_stmt *FStmt = nullptr;
    QString FSql;
    QVector<QByteArray> FBuffers;
    QVector<QString> FLast;
    QVector<bool> FBound;
    qint64 FCount = 0;
};

} // namespace

const QStringList &TRecordReceiver::DetailColumns() {
    static const QStringList columns = {
        QStringLiteral("PhoneNum"),      QStringLiteral("CallDateTime"),
        QStringLiteral("Abonent"),       QStringLiteral("AbonentPrep"),
        QStringLiteral("Duration"),      QStringLiteral("Direction"),
        QStringLiteral("CallType"),      QStringLiteral("Service"),
        QStringLiteral("ServicePrep"),   QStringLiteral("SubService"),
        QStringLiteral("ZonePC"),        QStringLiteral("ZoneVTK"),
        QStringLiteral("local_MG_roum"), QStringLiteral("Cost")};
    return columns;
}

TRecordReceiver::TRecordReceiver(Platform::TADOConnection *Detail)
    : ProcessMessages([] {
          if (QCoreApplication::instance())
              QCoreApplication::processEvents();
      }),
      FDetail(Detail) {}

TRecordReceiver::~TRecordReceiver() {
    try {
        EndFile();
    } catch (...) {
    }
}

void TRecordReceiver::StartLoad() {
    FWidthsRead = false;
    FPosition = 0;
    FTotalCallsCount = 0;
    FTotalCost = Rtl::Currency();
    FLoadedPhoneNumbers.clear();
    FLastCurrentPhoneCaption.clear();
    FCaptionCount = -1;
    FCaptionPhone.clear();
    FRows = 0;
}

void TRecordReceiver::BeginFile() {
    EndFile();
    FDetail->BeginTrans();
    FInFile = true;
}

void TRecordReceiver::EndFile() {
    if (!FInFile)
        return;
    FInFile = false;
    std::unique_ptr<TRowWriter> appender = std::move(FAppender);
    try {
        if (appender)
            appender->Finish();
        appender.reset();
        FDetail->CommitTrans();
    } catch (...) {
        appender.reset();
        try {
            FDetail->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

void TRecordReceiver::UpgradeDetailTable() {
    const QList<Platform::TDbColumnInfo> info = FDetail->ColumnInfo(QStringLiteral("Detail"));
    const QStringList &columns = DetailColumns();
    FWidths = QVector<int>(ColCount, 0);
    bool narrow = false;
    QStringList present;
    for (const Platform::TDbColumnInfo &c : info) {
        present << c.Name;
        for (int i = 0; i < ColCount; ++i)
            if (columns[i].compare(c.Name, Qt::CaseInsensitive) == 0)
                FWidths[i] = c.Size;
        if (c.Name.compare(QStringLiteral("ServicePrep"), Qt::CaseInsensitive) == 0 && c.Size == 10)
            narrow = true;
    }
    if (info.isEmpty())
        throw TxException(QStringLiteral("В базе данных детализации нет таблицы Detail"),
                          {QStringLiteral("{0E5C3F0B-7C44-4B8E-9D0F-2F5E1E86A7C1}")});
    if (narrow) {
        // The column cannot be altered in place: the table is rebuilt with the current layout.
        QString script = Storage::TSchema::Script(QStringLiteral("create_detail_sql"));
        script.replace(QStringLiteral("create table Detail"),
                       QStringLiteral("create table tx_Detail_wide"));
        QStringList quoted;
        for (const QString &n : present)
            quoted << FDetail->QuoteIdentifier(n);
        const QString list = quoted.join(QStringLiteral(", "));
        FDetail->BeginTrans();
        try {
            FDetail->ExecuteScript(script);
            FDetail->Execute(
                QStringLiteral("insert into tx_Detail_wide (%1) select %1 from Detail").arg(list));
            FDetail->Execute(QStringLiteral("drop table Detail"));
            FDetail->Execute(QStringLiteral("alter table tx_Detail_wide rename to Detail"));
            FDetail->CommitTrans();
        } catch (...) {
            FDetail->RollbackTrans();
            throw;
        }
        FWidths[cServicePrep] = 30;
    }
    FWidthsRead = true;
}

void TRecordReceiver::OpenAppender() {
    if (!FWidthsRead)
        UpgradeDetailTable();
    if (FDetail->Driver() == Platform::TDbDriver::SQLite)
        FAppender = std::make_unique<TSqliteRowWriter>(FDetail, DetailColumns());
    else
        FAppender = std::make_unique<TAppenderRowWriter>(FDetail, DetailColumns());
}

void TRecordReceiver::SetPosition(int percent) {
    if (percent == FPosition)
        return;
    FPosition = percent;
    if (FView.pbLoadProgress)
        FView.pbLoadProgress->setValue(percent);
    if (FView.lblProgressPercent)
        FView.lblProgressPercent->setText(QString::number(percent) + QLatin1Char('%'));
}

void TRecordReceiver::Pump() {
    if (ProcessMessages && Elapsed(FPumpClock, PumpIntervalMs))
        ProcessMessages();
}

QString TRecordReceiver::CountText(qint64 value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), double(value));
}

QString TRecordReceiver::CostText(Rtl::Currency value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), value);
}

void TRecordReceiver::ShowFinalValues() {
    if (FView.lblCallsCount)
        FView.lblCallsCount->setText(CountText(FTotalCallsCount));
    if (FView.lblTotalCost)
        FView.lblTotalCost->setText(CostText(FTotalCost));
    if (FView.lblCurrentPhone && !FLastCurrentPhoneCaption.isEmpty())
        FView.lblCurrentPhone->setText(FLastCurrentPhoneCaption);
}

void TRecordReceiver::OnLoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent) {
    SetPosition(LoadPercent < 0 ? 0 : (LoadPercent > 100 ? 100 : LoadPercent));
    Pump();
    if (!CallRec)
        return;
    const Korimo::Types::TCallRec &r = *CallRec;
    const bool plata = CommonMethods::IsItPlata(r.ServicePrep);

    FLoadedPhoneNumbers.insert(r.PhoneNum);
    const int phones = int(FLoadedPhoneNumbers.size());
    if (phones != FCaptionCount || plata != FCaptionPlata || r.PhoneNum != FCaptionPhone) {
        FCaptionCount = phones;
        FCaptionPlata = plata;
        FCaptionPhone = r.PhoneNum;
        FLastCurrentPhoneCaption = QString::number(phones) + QStringLiteral(": ") + r.PhoneNum +
                                   (plata ? QStringLiteral(" [АП]") : QString());
    }
    if (FView.lblCurrentPhone && Elapsed(FPhoneClock, PhoneLabelMs))
        FView.lblCurrentPhone->setText(FLastCurrentPhoneCaption);

    if (!FInFile)
        BeginFile();
    if (!FAppender)
        OpenAppender();
    TRowWriter &a = *FAppender;
    const auto text = [&](int col, const QString &value) {
        const int w = FWidths[col];
        a.SetText(col, w > 0 && value.size() > w ? value.left(w) : value);
    };
    try {
        text(cPhoneNum, r.PhoneNum);
        text(cCallDateTime, r.CallDateTime);
        text(cAbonent, r.Abonent);
        text(cAbonentPrep, r.AbonentPrep);
        a.SetInt(cDuration, qint64(r.Duration));
        text(cDirection, r.Direction);
        text(cCallType, r.CallType);
        text(cService, r.Service);
        text(cServicePrep, r.ServicePrep);
        text(cSubService, r.SubService);
        text(cZonePC, r.ZonePC);
        text(cZoneVTK, r.ZoneVTK);
        text(cLocalMgRoum, r.local_MG_roum);
        a.SetFloat(cCost, double(r.Cost.Raw()) / 10000.0);
        a.Append();
    } catch (...) {
        // A failed statement is not reused; the next record prepares a new one.
        FAppender.reset();
        throw;
    }
    ++FRows;

    if (!plata)
        ++FTotalCallsCount;
    if (!plata || r.ServicePrep == CC::SP_ABON_PLATA || r.ServicePrep == CC::SP_OTHER_PLATA)
        FTotalCost = FTotalCost + r.Cost;
    if ((FView.lblCallsCount || FView.lblTotalCost) && Elapsed(FCountClock, CountLabelMs)) {
        if (FView.lblCallsCount)
            FView.lblCallsCount->setText(CountText(FTotalCallsCount));
        if (FView.lblTotalCost)
            FView.lblTotalCost->setText(CostText(FTotalCost));
    }
    Pump();
}

// ---- Statistics ------------------------------------------------------------------------

namespace {

QString Scalar(Platform::TADOConnection *c, const QString &sql, int field = 0) {
    Platform::TADOQuery q(c);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QString() : q.Fields(field).AsString();
}

} // namespace

TDetailStatistics TDetailStatisticsReader::Read(Platform::TADOConnection *Detail,
                                                const QString &From) {
    TDetailStatistics s;
    const QString phonesSql =
        QStringLiteral("select count(*) from (select distinct PhoneNum from %1) t").arg(From);
    try {
        s.PhonesCount = Scalar(Detail, phonesSql).toInt();
    } catch (const std::exception &e) {
        if (!phonesSql.contains(QStringLiteral("union"), Qt::CaseInsensitive))
            throw;
        throw TxException(
            QStringLiteral("Возможно, были выбраны детализации с разным форматом, поэтому их "
                           "объединение невозможно. Формат детализаций изменился 4 февраля 2009 "
                           "года. Полный текст ошибки:\r\n") +
                Rtl::ExceptionMessage(e),
            {QStringLiteral("{78099D4F-6254-4389-A3D4-69C9DBD9D045}")}, e);
    }
    s.CallsCount =
        Scalar(Detail,
               QStringLiteral("select count(*) from %1 where not ServicePrep like '%_plata'")
                   .arg(From))
            .toInt();
    if (s.PhonesCount == 0)
        return s;
    {
        Platform::TADOQuery q(Detail);
        q.SetSQL(QStringLiteral("select min(CallDateTime), max(CallDateTime) from %1 where "
                                "CallDateTime<>''")
                     .arg(From));
        q.Open();
        s.FirstCall = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
        s.LastCall = q.Eof() ? QString() : q.Fields(1).AsString().trimmed();
    }
    if (s.FirstCall.isEmpty() || s.LastCall.isEmpty()) {
        s.FirstCall = QStringLiteral("20000101010101");
        s.LastCall = QStringLiteral("21000101010101");
    }
    s.PeriodBegin = s.FirstCall.left(8);
    s.PeriodEnd = s.LastCall.left(8);
    {
        Platform::TADOQuery q(Detail);
        q.SetSQL(QStringLiteral("select min(substr(CallDateTime, 1, 8)), max(substr(CallDateTime, "
                                "1, 8)) from %1 where CallDateTime<>''")
                     .arg(From));
        q.Open();
        if (!q.Eof()) {
            s.FirstDay = q.Fields(0).AsString();
            s.LastDay = q.Fields(1).AsString();
        }
    }
    return s;
}

void TDetailStatisticsReader::WriteCatalogue(Platform::TADOConnection *Reestr,
                                             const QString &DetName,
                                             const TDetailStatistics &Stat) {
    Platform::TADOQuery q(Reestr);
    q.SetSQL(QStringLiteral("select count(*) from reestr_DetInfo where DetName=?"));
    q.AddParameter(DetName);
    q.Open();
    const int rows = q.Fields(0).AsInteger();
    q.Close();
    if (rows > 0)
        Reestr->Execute(
            QStringLiteral("update reestr_DetInfo SET PeriodBegin=?, PeriodEnd=?, "
                           "PhonesCount=?, CallsCount=? where DetName=?"),
            {Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount, DetName});
    else
        Reestr->Execute(
            QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, "
                           "PeriodEnd, PhonesCount, CallsCount) VALUES (?, ?, ?, ?, ?)"),
            {DetName, Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount});
}

} // namespace Korimo::Forms::LoadDetails
