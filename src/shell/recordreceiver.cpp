#include "shell/recordreceiver.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/format.h"
#include "storage/schema.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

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
    std::unique_ptr<Platform::TTableAppender> appender = std::move(FAppender);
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
    FAppender = std::make_unique<Platform::TTableAppender>(FDetail, QStringLiteral("Detail"),
                                                           DetailColumns());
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
    Platform::TTableAppender &a = *FAppender;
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
