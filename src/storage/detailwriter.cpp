#include "storage/detailwriter.h"

#include "core/txexception.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "storage/detailcatalogue.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <exception>

namespace Korimo::Storage {

using Classes::Exceptions::TxException;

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

} // namespace

const QStringList &TDetailWriter::DetailColumns() {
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

TDetailWriter::TDetailWriter(Platform::TADOConnection *Detail, const Classes::TBase *Base)
    : FDetail(Detail), FBase(Base) {}

QString TDetailWriter::Table() const {
    const QString t = FBase ? FBase->CurrentDetailTable() : QString();
    return t.isEmpty() ? QStringLiteral("Detail") : t;
}

QString TDetailWriter::TableName() const {
    if (FBase && FBase->CurrentBaseDir().isEmpty() && !FBase->CurrentDetailNames().isEmpty())
        return FBase->CurrentDetailNames().first();
    return QStringLiteral("Detail");
}

TDetailWriter::~TDetailWriter() {
    try {
        EndFile();
    } catch (...) {
    }
}

void TDetailWriter::StartLoad() {
    FWidthsRead = false;
    FRows = 0;
    FStatisticsChecked = false;
    FStatisticsKnown = false;
    FStatisticsLost = false;
    FStatistics.Clear();
    FPhones.clear();
    FLastPhone.clear();
}

bool TDetailWriter::LoadStatistics(TDetailStatistics &Statistics) const {
    if (!FStatisticsChecked || !FStatisticsKnown || FStatisticsLost)
        return false;
    // The phones as stored, then as the detail's collation tells them apart.
    const int width = FWidths.value(cPhoneNum);
    QSet<QString> keys;
    keys.reserve(FPhones.size());
    for (const QString &p : FPhones)
        keys.insert(TDetailStatisticsCounter::PhoneKey(
            width > 0 && p.size() > width ? Cut(cPhoneNum, p, width) : p));
    Statistics = FStatistics.Result(int(keys.size()));
    return true;
}

void TDetailWriter::BeginFile() {
    EndFile();
    FDetail->BeginTrans();
    FInFile = true;
    FRowsInFile = 0;
    FKeptInFile = 0;
}

qint64 TDetailWriter::RowsKeptInFile() const {
    return FKeptInFile + (FAppender ? FAppender->Kept() : 0);
}

void TDetailWriter::DropAppender(std::unique_ptr<Platform::TTableAppender> &appender) {
    if (!appender)
        return;
    FKeptInFile += appender->Kept();
    appender.reset();
}

void TDetailWriter::EndFile() {
    if (!FInFile)
        return;
    FInFile = false;
    FFileRolledBack = false;
    std::unique_ptr<Platform::TTableAppender> appender = std::move(FAppender);
    // Rows still on their way to the server: one that fails refuses only itself; the rows
    // before it are committed with the file and the error is raised afterwards.
    std::exception_ptr rowError;
    if (appender) {
        try {
            appender->Flush();
        } catch (...) {
            rowError = std::current_exception();
            FStatisticsLost = true;
            DropAppender(appender);
        }
    }
    try {
        if (appender)
            appender->Finish();
        DropAppender(appender);
        if (FRowsInFile > 0)
            TDetailCatalogue::MarkDue(FDetail);
        FDetail->CommitTrans();
    } catch (...) {
        // What the file wrote is gone: the counter no longer matches the table.
        FStatisticsLost = true;
        FFileRolledBack = true;
        FKeptInFile = 0;
        appender.reset();
        try {
            FDetail->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    if (rowError)
        std::rethrow_exception(rowError);
}

void TDetailWriter::UpgradeDetailTable() {
    const QList<Platform::TDbColumnInfo> info = FDetail->ColumnInfo(TableName());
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
    // Server details are created wide.
    if (narrow && FDetail->Driver() == Platform::TDbDriver::SQLite) {
        // The column cannot be altered in place: the table is rebuilt with the current layout.
        QString script = TSchema::Script(QStringLiteral("create_detail_sql"));
        script.replace(QStringLiteral("create table Detail"),
                       QStringLiteral("create table tx_Detail_wide"));
        QStringList quoted;
        for (const QString &n : present)
            quoted << Platform::TSqlDialect::Identifier(n);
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

void TDetailWriter::OpenAppender() {
    if (!FWidthsRead)
        UpgradeDetailTable();
    if (!FStatisticsChecked) {
        // Counted while writing only from an empty table, where the counter sees every row.
        FStatisticsChecked = true;
        FStatisticsKnown = false;
        if (FDetail->Driver() == Platform::TDbDriver::SQLite) {
            Platform::TADOQuery q(FDetail);
            q.SetSQL(QStringLiteral("select count(*) from (select NN from Detail limit 1) t"));
            q.Open();
            FStatisticsKnown = !q.Eof() && q.Fields(0).AsInteger() == 0;
        }
    }
    // Without triggers the rows are written by the appender's thread while the reader goes on
    // (a refused row then raises at a later Write or at EndFile, as on the server); a table
    // with triggers, which may refuse single rows, takes each row at its Write.
    bool background = false;
    if (FDetail->Driver() == Platform::TDbDriver::SQLite) {
        Platform::TADOQuery q(FDetail);
        q.AddParameter(TableName());
        q.SetSQL(QStringLiteral("select count(*) from sqlite_master where type = 'trigger' and "
                                "tbl_name = ? collate nocase"));
        q.Open();
        background = !q.Eof() && q.Fields(0).AsInteger() == 0;
    }
    FAppender = std::make_unique<Platform::TTableAppender>(FDetail, Table(), DetailColumns());
    FBackground = background;
    // The server takes the rows as one stream per chunk; the savepoint that keeps the rows
    // before a refused one moves on between chunks.
    if (FDetail->Driver() == Platform::TDbDriver::PostgreSQL)
        FAppender->SetBatchRows(ServerChunkRows);
    else if (background)
        FAppender->SetBackgroundRows(LocalBatchRows);
}

bool TDetailWriter::KeepsLastCharacters(int column, QStringView value) {
    if (column != cPhoneNum)
        return false;
    // A phone number, written with its usual separators; anything else (a contract's number
    // after "К:") is cut as any other text.
    for (const QChar c : value)
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') &&
            c != QLatin1Char(' ') && c != QLatin1Char('(') && c != QLatin1Char(')'))
            return false;
    return true;
}

QString TDetailWriter::Cut(int column, const QString &value, int width) {
    if (width <= 0 || value.size() <= width)
        return value;
    return KeepsLastCharacters(column, value) ? value.right(width) : value.left(width);
}

void TDetailWriter::Write(const Korimo::Types::TCallRec &r) {
    const bool samePhone = r.PhoneNum.isSharedWith(FLastPhone) &&
                           r.PhoneNum.constData() == FLastPhone.constData() &&
                           r.PhoneNum.size() == FLastPhone.size();
    if (FPhones.isEmpty() || (!samePhone && r.PhoneNum != FLastPhone)) {
        FLastPhone = r.PhoneNum;
        FPhones.insert(r.PhoneNum);
    }
    try {
        WriteRow(r);
    } catch (...) {
        FStatisticsLost = true;
        throw;
    }
}

void TDetailWriter::WriteRow(const Korimo::Types::TCallRec &r) {
    if (!FInFile)
        BeginFile();
    if (!FAppender)
        OpenAppender();
    Platform::TTableAppender &a = *FAppender;
    // A text cut to its column is bound from its part (as Cut gives it), not copied. Rows
    // written in the background take every text as a view.
    const bool views = FBackground;
    const int *widths = FWidths.constData();
    const auto text = [&](int col, const QString &value) {
        const int w = widths[col];
        if (w > 0 && value.size() > w)
            a.SetText(col, KeepsLastCharacters(col, value) ? QStringView(value).right(w)
                                                           : QStringView(value).left(w));
        else if (views)
            a.SetText(col, QStringView(value));
        else
            a.SetText(col, value);
    };
    // The stored text: the value itself unless it is cut (no copy made per row).
    QString cutWhen, cutServicePrep;
    const auto stored = [&](int col, const QString &value, QString &cut) -> const QString & {
        const int w = widths[col];
        if (w > 0 && value.size() > w) {
            cut = Cut(col, value, w);
            return cut;
        }
        return value;
    };
    const QString &when = stored(cCallDateTime, r.CallDateTime, cutWhen);
    const QString &servicePrep = stored(cServicePrep, r.ServicePrep, cutServicePrep);
    // The texts by column (none for the duration): one loop, not a copy of the code per column.
    const QString *const texts[cCost] = {
        &r.PhoneNum,  &when,       &r.Abonent,      &r.AbonentPrep, nullptr,
        &r.Direction, &r.CallType, &r.Service,      &servicePrep,   &r.SubService,
        &r.ZonePC,    &r.ZoneVTK,  &r.local_MG_roum};
    try {
        for (int col = 0; col < cCost; ++col)
            if (col == cDuration)
                a.SetInt(cDuration, qint64(r.Duration));
            else
                text(col, *texts[col]);
        a.SetFloat(cCost, double(r.Cost.Raw()) / 10000.0);
        a.Append();
    } catch (...) {
        // A failed statement is not reused; the next record prepares a new one.
        DropAppender(FAppender);
        throw;
    }
    ++FRows;
    ++FRowsInFile;
    if (FStatisticsKnown)
        FStatistics.Add(when, servicePrep);
}

} // namespace Korimo::Storage
