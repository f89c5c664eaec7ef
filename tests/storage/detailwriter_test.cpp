// Writing calls into a detail and keeping its catalogue row: the due mark, the repair from
// the detail's own data, the cut of texts to their columns.

#include "core/callrec.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/detailcatalogue.h"
#include "storage/detailwriter.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Korimo::Classes::TBase;
using Korimo::Storage::TDetailCatalogue;
using Korimo::Storage::TDetailStatistics;
using Korimo::Storage::TDetailWriter;
using Korimo::Storage::TSchema;
using Platform::TADOConnection;

namespace {

Korimo::Types::TCallRec Call(const QString &phone, const QString &when, const QString &prep) {
    Korimo::Types::TCallRec r;
    r.PhoneNum = phone;
    r.CallDateTime = when;
    r.ServicePrep = prep;
    r.Service = prep;
    r.Duration = 60;
    r.Cost = Rtl::Currency::FromRaw(15000);
    return r;
}

class DetailWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        BaseDir = Dir.path() + QStringLiteral("/Base/");
        ASSERT_TRUE(TSchema::EnsureBaseFiles(BaseDir));
        Reestr.SetDatabaseFile(TBase::ReestrFileName(BaseDir));
        TSchema::CreateDetailDatabase(File(QStringLiteral("Лето")));
        Detail.SetDatabaseFile(File(QStringLiteral("Лето")));
    }
    void TearDown() override {
        Detail.Close();
        Reestr.Close();
    }
    QString File(const QString &name) const { return TBase::DetailFileName(BaseDir, name); }
    // One file of calls through the writer, committed, without its catalogue row: what a
    // crash right after the commit leaves.
    void LoadWithoutCatalogue(const QList<Korimo::Types::TCallRec> &calls) {
        TDetailWriter w(&Detail);
        w.StartLoad();
        w.BeginFile();
        for (const auto &c : calls)
            w.Write(c);
        w.EndFile();
        Detail.Close();
    }
    QStringList Rows(TADOConnection &c, const QString &sql, const QVariantList &values = {}) {
        Platform::TADOQuery q(&c);
        q.SetSQL(sql);
        for (const QVariant &v : values)
            q.AddParameter(v);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < q.FieldCount(); ++i)
                f << q.Fields(i).AsString();
            rows << f.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList Catalogue() {
        // The sample detail's row is left out.
        return Rows(Reestr,
                    QStringLiteral("select DetName, PeriodBegin, PeriodEnd, PhonesCount, "
                                   "CallsCount, Comments from reestr_DetInfo where DetName<>? "
                                   "order by DetName"),
                    {TSchema::SampleDetailName()});
    }

    QTemporaryDir Dir;
    QString BaseDir;
    TADOConnection Reestr{QStringLiteral("writer_reestr")};
    TADOConnection Detail{QStringLiteral("writer_detail")};
};

} // namespace

TEST(DetailWriterCut, PhoneNumKeepsItsLastCharactersOtherColumnsTheirFirst) {
    const int phone = int(TDetailWriter::DetailColumns().indexOf(QStringLiteral("PhoneNum")));
    const int abonent = int(TDetailWriter::DetailColumns().indexOf(QStringLiteral("Abonent")));
    struct Case {
        int column;
        QString value;
        int width;
        QString stored;
    };
    const QList<Case> cases = {
        {phone, QStringLiteral("79161234567"), 10, QStringLiteral("9161234567")},
        {phone, QStringLiteral("+79161234567"), 10, QStringLiteral("9161234567")},
        {phone, QStringLiteral("380441234567"), 10, QStringLiteral("0441234567")},
        {phone, QStringLiteral("9161234567"), 10, QStringLiteral("9161234567")},
        {phone, QStringLiteral("0900"), 10, QStringLiteral("0900")},
        {phone, QStringLiteral("79161234567"), 0, QStringLiteral("79161234567")},
        {abonent, QStringLiteral("79161234567"), 10, QStringLiteral("7916123456")},
        // A contract's number is no phone: it keeps its letter and is cut as a text.
        {phone, QStringLiteral("К:1004/2014"), 10, QStringLiteral("К:1004/201")},
        {phone, QStringLiteral("№ 1004/2014"), 10, QStringLiteral("№ 1004/201")},
        {phone, QStringLiteral("+7 916 1234567"), 10, QStringLiteral("16 1234567")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDetailWriter::Cut(c.column, c.value, c.width), c.stored)
            << c.value.toStdString() << " " << c.width;
}

TEST_F(DetailWriterTest, RowsAndTheDueMarkCommitTogether) {
    EXPECT_FALSE(TDetailCatalogue::IsDue(&Detail));
    // A file that writes nothing marks nothing.
    {
        TDetailWriter w(&Detail);
        w.StartLoad();
        w.BeginFile();
        w.EndFile();
    }
    EXPECT_FALSE(TDetailCatalogue::IsDue(&Detail));
    // Rows rolled back with the transaction around the file take their mark with them.
    Detail.BeginTrans();
    {
        TDetailWriter w(&Detail);
        w.StartLoad();
        w.Write(Call(QStringLiteral("79161234567"), QStringLiteral("20200601100000"),
                     QStringLiteral("CALL")));
        w.EndFile();
        EXPECT_EQ(w.RowsAppended(), 1);
    }
    EXPECT_TRUE(TDetailCatalogue::IsDue(&Detail));
    Detail.RollbackTrans();
    EXPECT_FALSE(TDetailCatalogue::IsDue(&Detail));
    EXPECT_TRUE(Rows(Detail, QStringLiteral("select NN from Detail")).isEmpty());

    LoadWithoutCatalogue({Call(QStringLiteral("79161234567"), QStringLiteral("20200601100000"),
                               QStringLiteral("CALL"))});
    EXPECT_TRUE(TDetailCatalogue::IsDue(&Detail));
    EXPECT_EQ(Rows(Detail, QStringLiteral("select PhoneNum from Detail")),
              QStringList{QStringLiteral("9161234567")});
    const TDetailStatistics s = TDetailCatalogue::Read(&Detail, QStringLiteral("Detail"));
    TDetailCatalogue::Write(&Reestr, &Detail, QStringLiteral("Лето"), s);
    EXPECT_FALSE(TDetailCatalogue::IsDue(&Detail));
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Лето|20200601|20200601|1|1|")});
    // Nothing left to repair.
    EXPECT_FALSE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Лето")), QStringLiteral("Лето")));
}

TEST_F(DetailWriterTest, RepairWritesTheMissingOrStaleRowFromTheDetail) {
    // A new detail whose load stopped after its commit: no row.
    LoadWithoutCatalogue(
        {Call(QStringLiteral("9160000001"), QStringLiteral("20200601100000"),
              QStringLiteral("CALL")),
         Call(QStringLiteral("9160000002"), QStringLiteral("20200615120000"),
              QStringLiteral("SMS")),
         Call(QStringLiteral("9160000002"), QString(), QStringLiteral("ABON_PLATA"))});
    EXPECT_TRUE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Лето")), QStringLiteral("Лето")));
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Лето|20200601|20200615|2|2|")});
    EXPECT_FALSE(TDetailCatalogue::IsDue(&Detail));
    Detail.Close();

    // Calls appended by a later stopped load: the row is stale; its comment stays.
    Reestr.Execute(QStringLiteral("update reestr_DetInfo set Comments=? where DetName=?"),
                   {QStringLiteral("летние счета"), QStringLiteral("Лето")});
    LoadWithoutCatalogue({Call(QStringLiteral("9160000003"), QStringLiteral("20200831235959"),
                               QStringLiteral("CALL"))});
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Лето|20200601|20200615|2|2|летние счета")});
    EXPECT_TRUE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Лето")), QStringLiteral("ЛЕТО")));
    EXPECT_EQ(Catalogue(), QStringList{QStringLiteral("Лето|20200601|20200831|3|3|летние счета")});
    EXPECT_FALSE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Лето")), QStringLiteral("Лето")));
    Detail.Close();

    // A detail with calls but no row and no mark (written before marks existed).
    TSchema::CreateDetailDatabase(File(QStringLiteral("Весна")));
    {
        TADOConnection c(QStringLiteral("writer_spring"));
        c.SetDatabaseFile(File(QStringLiteral("Весна")));
        c.Execute(QStringLiteral("insert into Detail (PhoneNum, CallDateTime, ServicePrep) "
                                 "values ('9160000009', '20200301090000', 'CALL')"));
        c.Close();
    }
    EXPECT_TRUE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Весна")), QStringLiteral("Весна")));
    EXPECT_EQ(Catalogue(),
              (QStringList{QStringLiteral("Весна|20200301|20200301|1|1|"),
                           QStringLiteral("Лето|20200601|20200831|3|3|летние счета")}));
}

TEST_F(DetailWriterTest, RepairLeavesOtherFilesAlone) {
    // An empty detail without a row, the registry itself, a file that is no database, a
    // missing file: nothing written, nothing raised.
    TSchema::CreateDetailDatabase(File(QStringLiteral("Пусто")));
    QFile junk(File(QStringLiteral("Мусор")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const QStringList before = Catalogue();
    for (const QString &name : {QStringLiteral("Пусто"), QStringLiteral("reestr"),
                                QStringLiteral("Мусор"), QStringLiteral("Нет такой")}) {
        const QString file =
            name == QLatin1String("reestr") ? TBase::ReestrFileName(BaseDir) : File(name);
        EXPECT_FALSE(TDetailCatalogue::Repair(&Reestr, file, name)) << name.toStdString();
    }
    EXPECT_EQ(Catalogue(), before);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Нет такой"))));
    // A due detail whose calls are gone (a stopped reload) is no longer due and gets no row.
    TADOConnection c(QStringLiteral("writer_empty"));
    c.SetDatabaseFile(File(QStringLiteral("Пусто")));
    TDetailCatalogue::MarkDue(&c);
    c.Close();
    EXPECT_TRUE(
        TDetailCatalogue::Repair(&Reestr, File(QStringLiteral("Пусто")), QStringLiteral("Пусто")));
    EXPECT_FALSE(TDetailCatalogue::IsDue(&c));
    c.Close();
    EXPECT_EQ(Catalogue(), before);
}

namespace {

void ExpectSameStatistics(const TDetailStatistics &a, const TDetailStatistics &b) {
    EXPECT_EQ(a.PhonesCount, b.PhonesCount);
    EXPECT_EQ(a.CallsCount, b.CallsCount);
    EXPECT_EQ(a.FirstCall, b.FirstCall);
    EXPECT_EQ(a.LastCall, b.LastCall);
    EXPECT_EQ(a.PeriodBegin, b.PeriodBegin);
    EXPECT_EQ(a.PeriodEnd, b.PeriodEnd);
    EXPECT_EQ(a.FirstDay, b.FirstDay);
    EXPECT_EQ(a.LastDay, b.LastDay);
}

} // namespace

// The statistics a load gathers while writing equal what the detail gives back afterwards.
TEST_F(DetailWriterTest, StatisticsGatheredWhileWritingEqualTheDetails) {
    using Rows = QList<Korimo::Types::TCallRec>;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QList<Rows> files = {
        // phones differing in case only, a long one cut, charges in any case
        {Call(QStringLiteral("abc1234567"), QStringLiteral("20200601100000"),
              QStringLiteral("CALL")),
         Call(QStringLiteral("ABC1234567"), QStringLiteral("20200601100000"),
              QStringLiteral("abon_plata")),
         Call(QStringLiteral("+79161234567"), QStringLiteral("20200531235959"),
              QStringLiteral("OTHER_PLATA")),
         Call(QStringLiteral("9161234567"), QString(), QStringLiteral("PLATA")),
         Call(QStringLiteral("9161234567"), QStringLiteral("20200701"), QStringLiteral("XPLATA")),
         Call(QStringLiteral("9161234567"), QStringLiteral("20200701"), QString())},
        // non-ASCII phones and dates, texts that only differ in case, blanks, a long date cut
        {Call(QStringLiteral("Абонент"), QStringLiteral("2020abc"), QStringLiteral("SMS")),
         Call(QStringLiteral("абонент"), QStringLiteral("2020ABC"), QStringLiteral("SMS")),
         Call(QStringLiteral("абонент"), QStringLiteral(" 20190101000000"),
              QStringLiteral("ПЛАТА_plata")),
         Call(smile, QStringLiteral("2021") + smile + QStringLiteral("0101"),
              QStringLiteral("Услуга")),
         Call(QString(), QStringLiteral("202201011200001234"), QStringLiteral("CALL")),
         Call(QStringLiteral("9160000000"), QStringLiteral("Я2020"), QStringLiteral("CALL"))},
        // only blanks and empty dates
        {Call(QStringLiteral("9160000001"), QStringLiteral("   "), QStringLiteral("CALL")),
         Call(QStringLiteral("9160000001"), QString(), QStringLiteral("CALL"))},
        {},
    };
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const QString name = QStringLiteral("stat%1").arg(i);
        TSchema::CreateDetailDatabase(File(name));
        TADOConnection c(QStringLiteral("writer_stat"));
        c.SetDatabaseFile(File(name));
        TDetailWriter w(&c);
        w.StartLoad();
        // The rows split over two files of one load.
        w.BeginFile();
        for (int r = 0; r < files[i].size(); ++r) {
            if (r == files[i].size() / 2) {
                w.EndFile();
                w.BeginFile();
            }
            w.Write(files[i][r]);
        }
        w.EndFile();
        TDetailStatistics gathered;
        ASSERT_EQ(w.LoadStatistics(gathered), !files[i].isEmpty());
        if (!files[i].isEmpty())
            ExpectSameStatistics(gathered, TDetailCatalogue::Read(&c, QStringLiteral("Detail")));

        // A second load into a detail that holds rows leaves them to be read from the detail.
        w.StartLoad();
        w.Write(Call(QStringLiteral("9169999999"), QStringLiteral("20300101000000"),
                     QStringLiteral("CALL")));
        w.EndFile();
        EXPECT_EQ(w.LoadStatistics(gathered), files[i].isEmpty());
        c.Close();
    }
}

// A record the table refused is counted by the load (its phone) but is not in the detail:
// the statistics are then read from the detail.
TEST_F(DetailWriterTest, StatisticsAfterARefusedRowComeFromTheDetail) {
    Detail.Execute(QStringLiteral("create trigger tx_refuse before insert on Detail when "
                                  "new.PhoneNum='9160000002' begin select raise(abort, 'no'); "
                                  "end"));
    TDetailWriter w(&Detail);
    w.StartLoad();
    w.BeginFile();
    w.Write(Call(QStringLiteral("9160000001"), QStringLiteral("20200601100000"),
                 QStringLiteral("CALL")));
    EXPECT_ANY_THROW(w.Write(Call(QStringLiteral("9160000002"), QStringLiteral("20190101000000"),
                                  QStringLiteral("CALL"))));
    w.Write(Call(QStringLiteral("9160000003"), QStringLiteral("20200602100000"),
                 QStringLiteral("SMS")));
    w.EndFile();
    EXPECT_EQ(w.PhonesGiven(), 3);
    TDetailStatistics s;
    EXPECT_FALSE(w.LoadStatistics(s));
    s = TDetailCatalogue::Read(&Detail, QStringLiteral("Detail"));
    EXPECT_EQ(s.PhonesCount, 2);
    EXPECT_EQ(s.FirstCall, QStringLiteral("20200601100000"));
}

// A table without triggers takes its rows in batches while the load goes on: a row it refuses
// (here by a check) raises at a later Write or at EndFile, naming the row among the file's
// rows, and the rows before it are committed with the file; a file stopped in the middle of a
// batch keeps every row handed over before the stop.
TEST_F(DetailWriterTest, BatchedRowsKeepTheRowsBeforeARefusedOneOrAStop) {
    QString script = TSchema::Script(QStringLiteral("create_detail_sql"));
    ASSERT_TRUE(script.contains(QStringLiteral("Cost real")));
    Detail.Execute(QStringLiteral("drop table Detail"));
    Detail.ExecuteScript(script.replace(QStringLiteral("Cost real"),
                                        QStringLiteral("Cost real check (Cost < 100)")));
    struct Case {
        int Rows;
        int Refused; // 0: none, the load stops after Rows
    };
    for (const Case &c : {Case{5000, 3000}, Case{2500, 0}}) {
        Detail.Execute(QStringLiteral("delete from Detail"));
        TDetailWriter w(&Detail);
        w.StartLoad();
        w.BeginFile();
        QString error;
        try {
            for (int i = 1; i <= c.Rows; ++i) {
                auto r = Call(QStringLiteral("91600%1").arg(i, 5, 10, QLatin1Char('0')),
                              QStringLiteral("20200601100000"), QStringLiteral("CALL"));
                if (i == c.Refused)
                    r.Cost = Rtl::Currency::FromRaw(1000 * 10000);
                w.Write(r);
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        try {
            w.EndFile();
        } catch (const std::exception &e) {
            if (error.isEmpty())
                error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error.contains(QStringLiteral("запись 3000: ")), c.Refused > 0)
            << error.toStdString();
        const int kept = c.Refused ? c.Refused - 1 : c.Rows;
        EXPECT_EQ(
            Rows(Detail, QStringLiteral("select count(*), max(PhoneNum) from Detail")),
            QStringList{QStringLiteral("%1|91600%2").arg(kept).arg(kept, 5, 10, QLatin1Char('0'))});
        EXPECT_TRUE(TDetailCatalogue::IsDue(&Detail));
        TDetailStatistics s;
        EXPECT_EQ(w.LoadStatistics(s), c.Refused == 0);
    }
}
