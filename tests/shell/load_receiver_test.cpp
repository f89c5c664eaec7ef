// The record receiver and the detail statistics over real SQLite details.

#include "load_kit.h"
#include "shell/recordreceiver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using Korimo::Forms::LoadDetails::TDetailStatistics;
using Korimo::Forms::LoadDetails::TReceiverView;
using Korimo::Forms::LoadDetails::TRecordReceiver;
using Korimo::Storage::TDetailCatalogue;
using LoadKit::Rec;

namespace {

// Each test gets its own Env with an empty detail d1 and a connection pointed at it. conn is
// declared after env and TearDown closes it first, so the connection lets go of the file before
// Env is destroyed.
struct ReceiverFixture : ::testing::Test {
    LoadKit::Env env;
    Platform::TADOConnection conn{QStringLiteral("receiver_test")};
    void SetUp() override {
        env.CreateDetail(QStringLiteral("d1"));
        conn.SetDatabaseFile(env.DetailFile(QStringLiteral("d1")));
    }
    void TearDown() override { conn.Close(); }
    // Closes the receiver's connection first and then reads the file separately, so a test sees
    // what really reached the database and not what a pending transaction holds. A row comes back
    // as one string with its columns joined by '|', in the order of insertion.
    QStringList Detail(const QString &cols) {
        conn.Close();
        return LoadKit::Env::Rows(env.DetailFile(QStringLiteral("d1")),
                                  QStringLiteral("select %1 from Detail order by NN").arg(cols));
    }
};

} // namespace

// One receiver takes the cases in turn, so the expected numbers are running totals and the order
// of the list matters. Costs are in ten-thousandths: 15000 is 1.5. From 15000 the total goes to
// 3015000 with ABON_PLATA, stands still for TOTAL_PLATA, NDS_PLATA and other_plata, then takes
// 20000 from OTHER_PLATA and 5000 from PLATA to end at 3040000.
TEST_F(ReceiverFixture, ChargesCountsCostsAndCaptions) {
    struct Case {
        QString prep;
        qint64 raw;
        int calls;    // calls counted after the record
        qint64 total; // total cost raw after the record
        // Whether the phone caption ends with the charge mark. A bare PLATA does not get it and is
        // counted as a call, which is why calls goes from 1 to 2 in the last case.
        bool plataCaption;
    };
    const QList<Case> cases = {
        {QStringLiteral("CALL"), 15000, 1, 15000, false},
        {QStringLiteral("ABON_PLATA"), 3000000, 1, 3015000, true},
        {QStringLiteral("TOTAL_PLATA"), 9990000, 1, 3015000, true},
        {QStringLiteral("NDS_PLATA"), 10000, 1, 3015000, true},
        {QStringLiteral("other_plata"), 20000, 1, 3015000,
         true}, // a charge, but not exactly OTHER_PLATA
        {QStringLiteral("OTHER_PLATA"), 20000, 1, 3035000, true},
        {QStringLiteral("PLATA"), 5000, 2, 3040000, false},
    };
    TRecordReceiver rx(&conn);
    QLabel phone, calls, cost;
    QProgressBar bar;
    rx.SetView({&bar, nullptr, &phone, &calls, &cost});
    rx.StartLoad();
    rx.BeginFile();
    for (const Case &c : cases) {
        const auto r =
            Rec(QStringLiteral("9161234567"), QStringLiteral("20200101120000"), c.prep, c.raw);
        rx.OnLoadCallBack(&r, 10);
        // Checked after each record, so a wrong rule shows at the kind that breaks it and not just
        // in the final sum.
        EXPECT_EQ(rx.TotalCallsCount(), c.calls) << c.prep.toStdString();
        EXPECT_EQ(rx.TotalCost().Raw(), c.total) << c.prep.toStdString();
        EXPECT_EQ(rx.LastCurrentPhoneCaption().endsWith(QStringLiteral(" [АП]")), c.plataCaption)
            << c.prep.toStdString();
    }
    rx.EndFile();
    rx.ShowFinalValues();
    // The number before the phone counts the different phones met so far, here one for seven
    // records. The last record is no charge, so the mark is absent.
    EXPECT_EQ(phone.text(), QStringLiteral("1: 9161234567"));
    EXPECT_EQ(calls.text(), QStringLiteral("2"));
    EXPECT_EQ(cost.text(), TRecordReceiver::CostText(Rtl::Currency::FromRaw(3040000)));
    QStringList preps;
    for (const Case &c : cases)
        preps << c.prep;
    // Kinds left out of the count or of the cost are still stored: seven rows, with the letter
    // case they arrived in.
    EXPECT_EQ(Detail(QStringLiteral("ServicePrep")), preps);
}

// Readers reuse one record and write its texts into their own buffers: a kind or phone
// rewritten in place is read afresh.
TEST_F(ReceiverFixture, RecordReusedWithTextsRewrittenInPlace) {
    // Writes through data() into the same QString object, as a reader filling its own buffer does.
    // A receiver that remembered the last kind or phone by its address would take the new text for
    // the old one.
    const auto overwrite = [](QString &field, const char *text) {
        const qsizetype n = qsizetype(qstrlen(text));
        field.resize(n);
        for (qsizetype k = 0; k < n; ++k)
            field.data()[k] = QLatin1Char(text[k]);
    };
    TRecordReceiver rx(&conn);
    QLabel phone;
    rx.SetView({nullptr, nullptr, &phone, nullptr, nullptr});
    rx.StartLoad();
    rx.BeginFile();
    auto r = Rec(QStringLiteral("9161234567"), QStringLiteral("20200101120000"),
                 QStringLiteral("ABON_PLATA"), 10000);
    rx.OnLoadCallBack(&r, 10); // a charge whose cost counts
    overwrite(r.ServicePrep, "NDS_PLATA");
    rx.OnLoadCallBack(&r, 10); // a charge whose cost does not
    overwrite(r.ServicePrep, "CALL");
    // The new phone has the same ten characters in length as the old one, so neither the object
    // nor the length tells of the change; the contents have to be compared.
    overwrite(r.PhoneNum, "9160000000");
    rx.OnLoadCallBack(&r, 10);
    rx.EndFile();
    // Of the three records just CALL is a call. The cost is 10000 from ABON_PLATA plus 10000 from
    // CALL; a stale kind for the second record would give 30000.
    EXPECT_EQ(rx.TotalCallsCount(), 1);
    EXPECT_EQ(rx.TotalCost().Raw(), 20000);
    EXPECT_EQ(rx.LastCurrentPhoneCaption(), QStringLiteral("2: 9160000000"));
    EXPECT_EQ(
        Detail(QStringLiteral("PhoneNum || ' ' || ServicePrep")),
        QStringList({QStringLiteral("9161234567 ABON_PLATA"),
                     QStringLiteral("9161234567 NDS_PLATA"), QStringLiteral("9160000000 CALL")}));
}

TEST_F(ReceiverFixture, TextsCutToColumnWidthsCostAsFloat) {
    TRecordReceiver rx(&conn);
    rx.StartLoad();
    rx.BeginFile();
    // The cost 123456 must be stored as 12.3456. The last argument fills Abonent with 80
    // characters for a column of 50, and the texts set below are also longer than their columns:
    // three characters for one in Direction, 300 for 255 in ZonePC.
    auto r = Rec(QStringLiteral("+79161234567"), QStringLiteral("20200101120000"),
                 QStringLiteral("CALL"), 123456, QString(80, QLatin1Char('A')));
    r.Direction = QStringLiteral("OUT");
    r.ZonePC = QString(300, QLatin1Char('Z'));
    rx.OnLoadCallBack(&r, 50);
    // Texts beyond ASCII arrive as they were given, a pair of surrogates included.
    const QString text =
        QStringLiteral("Исходящий ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" № ü");
    // Leaves the abonent, direction, zone and date empty and the cost zero, so a value carried
    // over from the longer record before it would be visible in this row.
    auto r2 = Rec(QStringLiteral("9161234567"), QString(), QStringLiteral("SMS"), 0);
    r2.Service = text;
    rx.OnLoadCallBack(&r2, 60);
    rx.EndFile();
    EXPECT_EQ(Detail(QStringLiteral("Service")).last(), text);
    const QStringList rows = Detail(
        QStringLiteral("PhoneNum, length(Abonent), Direction, length(ZonePC), Cost, Duration"));
    ASSERT_EQ(rows.size(), 2);
    // PhoneNum keeps its last ten characters, the other texts their first ones.
    EXPECT_EQ(rows[0], QStringLiteral("9161234567|50|O|255|12.3456|60"));
    // Nothing of the first row is left in the second.
    EXPECT_EQ(rows[1], QStringLiteral("9161234567|0||0|0|60"));
}

// A null record means progress without data. 250 is cut to 100 and -5 raised to 0, so the bar may
// also go back, and the detail stays empty. No file has been begun at this point: such a call has
// to work without one.
TEST_F(ReceiverFixture, ProgressOnlyCallClampsAndWritesNothing) {
    TRecordReceiver rx(&conn);
    QProgressBar bar;
    QLabel percent;
    rx.SetView({&bar, &percent, nullptr, nullptr, nullptr});
    rx.StartLoad();
    rx.OnLoadCallBack(nullptr, 250);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(percent.text(), QStringLiteral("100%"));
    rx.OnLoadCallBack(nullptr, -5);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_TRUE(Detail(QStringLiteral("NN")).isEmpty());
}

TEST_F(ReceiverFixture, NarrowServicePrepWidenedAtFirstRecord) {
    // The test works on a detail of its own through its own connection, so the fixture's one is
    // closed and left alone.
    conn.Close();
    const QString old = env.DetailFile(QStringLiteral("old"));
    LoadKit::Env::Exec(old,
                       QStringLiteral("create table Detail (NN integer primary key "
                                      "autoincrement, PhoneNum text(10), CallDateTime "
                                      "text(14), Abonent text(50), AbonentPrep text(50), "
                                      "Duration integer, Direction text(1), CallType "
                                      "text(100), Service text(100), ServicePrep text(10), "
                                      "SubService text(10), ZonePC text(255), ZoneVTK "
                                      "text(255), local_MG_roum text(10), Cost real)"),
                       {}, true);
    // A row from before the widening: its code must survive the change of the column, which the
    // length 4 at the end shows.
    LoadKit::Env::Exec(old, QStringLiteral("insert into Detail (PhoneNum, ServicePrep) values "
                                           "('9160000001', 'CALL')"));
    Platform::TADOConnection c(QStringLiteral("receiver_old"));
    c.SetDatabaseFile(old);
    {
        // The receiver has a block of its own so that it is destroyed before the connection it
        // points to is closed.
        TRecordReceiver rx(&c);
        rx.StartLoad();
        rx.BeginFile();
        // The first 30 characters of a 32-character code, exactly the widened size. With the old
        // width of 10 the stored length would be 10 and not 30.
        const QString code = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ_PLATA").left(30);
        const auto r = Rec(QStringLiteral("9160000002"), QString(), code, 10000);
        rx.OnLoadCallBack(&r, 1);
        rx.EndFile();
    }
    // Asks the connection for the declared width, since SQLite itself does not enforce the size in
    // text(10); the stored lengths alone would not prove that the column was widened.
    for (const Platform::TDbColumnInfo &i : c.ColumnInfo(QStringLiteral("Detail"))) {
        if (i.Name == QLatin1String("ServicePrep")) {
            EXPECT_EQ(i.Size, 30);
        }
    }
    c.Close();
    EXPECT_EQ(LoadKit::Env::Rows(old, QStringLiteral("select PhoneNum, length(ServicePrep) from "
                                                     "Detail order by NN")),
              (QStringList{QStringLiteral("9160000001|4"), QStringLiteral("9160000002|30")}));
}

TEST_F(ReceiverFixture, FileCommitsWhatArrivedBeforeFailure) {
    {
        // Two ways of ending a file are checked on one receiver: EndFile after two records, and
        // the destructor after a third. Both must commit, hence three rows in the end.
        TRecordReceiver rx(&conn);
        rx.StartLoad();
        rx.BeginFile();
        const auto r = Rec(QStringLiteral("9160000001"), QStringLiteral("20200101120000"),
                           QStringLiteral("CALL"), 10000);
        rx.OnLoadCallBack(&r, 1);
        rx.OnLoadCallBack(&r, 2);
        // The reader fails here; the window still ends the file.
        rx.EndFile();
        rx.BeginFile();
        rx.OnLoadCallBack(&r, 3);
        // Destroyed without EndFile (a stop): the row stays too.
    }
    EXPECT_EQ(Detail(QStringLiteral("PhoneNum")).size(), 3);
}

// The connection is lost in the middle of the second file (a server stopped): its rows are
// not stored, and the counters the window shows go back to the rows that are.
TEST_F(ReceiverFixture, AFileRolledBackLeavesOnlyTheStoredRowsCounted) {
    // The labels are declared outside the block because the view holds plain pointers to them:
    // they have to outlive the receiver.
    QLabel calls, cost;
    {
        TRecordReceiver rx(&conn);
        TReceiverView view;
        view.lblCallsCount = &calls;
        view.lblTotalCost = &cost;
        rx.SetView(view);
        // An empty function in place of the message pump, so no window events are processed in the
        // middle of the load.
        rx.ProcessMessages = [] {};
        rx.StartLoad();
        const auto r = Rec(QStringLiteral("9160000001"), QStringLiteral("20200101120000"),
                           QStringLiteral("CALL"), 15000);
        rx.BeginFile();
        rx.OnLoadCallBack(&r, 10);
        rx.OnLoadCallBack(&r, 20);
        // This commits the first two rows. The counters at this moment, 2 calls and 30000, are
        // what a later failed file has to return to.
        rx.EndFile();
        rx.BeginFile();
        for (int i = 0; i < 3; ++i)
            rx.OnLoadCallBack(&r, 30 + i);
        // Closing the connection under an open file stands for the lost server: the commit in
        // EndFile can no longer succeed and must throw.
        conn.Close();
        EXPECT_ANY_THROW(rx.EndFile());
        // Five records were counted, for a cost of 75000; the three of the second file are taken
        // back, leaving 2 and 30000. The labels are checked as well, since the totals could be
        // corrected without being shown again.
        EXPECT_EQ(rx.TotalCallsCount(), 2);
        EXPECT_EQ(rx.TotalCost(), Rtl::Currency::FromRaw(30000));
        EXPECT_EQ(calls.text(), TRecordReceiver::CountText(2));
        EXPECT_EQ(cost.text(), TRecordReceiver::CostText(Rtl::Currency::FromRaw(30000)));
    }
    // Read after the block, so the receiver's destructor has run too and must not have stored the
    // lost rows.
    EXPECT_EQ(Detail(QStringLiteral("PhoneNum")).size(), 2);
}

TEST(DetailStatistics, CountsPeriodAndCatalogue) {
    LoadKit::Env env;
    env.CreateDetail(QStringLiteral("a"));
    env.CreateDetail(QStringLiteral("b"));
    env.CreateDetail(QStringLiteral("empty"));
    env.CreateDetail(QStringLiteral("nodates"));
    // The dates are out of order, so the period has to come from the smallest and the largest and
    // not from the first and last row. The fourth row is a charge without a date: it adds no call
    // and must not pull the beginning of the period down to an empty text.
    env.AddDetailRows(QStringLiteral("a"), {{"9160000001", "20200105101010", "x", "CALL", "1"},
                                            {"9160000001", "20200102080000", "x", "SMS", "1"},
                                            {"9160000002", "20200131235959", "x", "INTERNET", "1"},
                                            {"9160000002", "", "АП", "ABON_PLATA", "300"}});
    env.AddDetailRows(QStringLiteral("b"), {{"9160000009", "20191201000000", "x", "CALL", "1"}});
    env.AddDetailRows(QStringLiteral("nodates"), {{"9160000003", "", "x", "CALL", "1"}});

    struct Case {
        QStringList names;
        int phones, calls;
        // first and last are full date-times, firstDay and lastDay the days for display. They part
        // ways for a detail with calls but no dates: the former take the fixed limits
        // 20000101010101 and 21000101010101, the latter stay empty.
        QString first, last, firstDay, lastDay;
    };
    const QList<Case> cases = {
        {{"a"}, 2, 3, "20200102080000", "20200131235959", "20200102", "20200131"},
        {{"a", "b"}, 3, 4, "20191201000000", "20200131235959", "20191201", "20200131"},
        {{"nodates"}, 1, 1, "20000101010101", "21000101010101", "", ""},
        {{"empty"}, 0, 0, "", "", "", ""},
    };
    for (const Case &c : cases) {
        // Chooses the details that OneOrManyDetailTablesForSelect names in the query, so it has to
        // come before Read. For "a" and "b" together the phones are 2 + 1 and the calls 3 + 1.
        env.Base->SetConnectionString(c.names);
        const TDetailStatistics s = TDetailCatalogue::Read(
            env.DM->ADOConnectionDetail, env.Base->OneOrManyDetailTablesForSelect());
        const std::string n = c.names.join(',').toStdString();
        EXPECT_EQ(s.PhonesCount, c.phones) << n;
        EXPECT_EQ(s.CallsCount, c.calls) << n;
        EXPECT_EQ(s.FirstCall, c.first) << n;
        EXPECT_EQ(s.LastCall, c.last) << n;
        // PeriodBegin follows FirstCall even when that is the fixed limit: 20000101 for "nodates",
        // where FirstDay is empty.
        EXPECT_EQ(s.PeriodBegin, c.first.left(8)) << n;
        EXPECT_EQ(s.FirstDay, c.firstDay) << n;
        EXPECT_EQ(s.LastDay, c.lastDay) << n;
    }
    env.Base->SetConnectionString({QStringLiteral("a")});
    TDetailStatistics s = TDetailCatalogue::Read(env.DM->ADOConnectionDetail,
                                                 env.Base->OneOrManyDetailTablesForSelect());
    TDetailCatalogue::Write(env.DM->ADOConnectionReestr, env.DM->ADOConnectionDetail,
                            QStringLiteral("a"), s);
    // A count that differs from the 3 just written, so the row at the end shows that the second
    // write replaced the first. The name keeps its first spelling, "a".
    s.CallsCount = 7;
    // The catalogue compares names without regard to case: the row is updated, not doubled.
    TDetailCatalogue::Write(env.DM->ADOConnectionReestr, env.DM->ADOConnectionDetail,
                            QStringLiteral("A"), s);
    env.DM->ADOConnectionReestr->Close();
    env.DM->ADOConnectionDetail->Close();
    EXPECT_EQ(env.Catalogue(), QStringList{QStringLiteral("a|20200102|20200131|2|7|")});
}

// Records arriving quickly reach the window messages and the labels only now and then, yet the
// first record and the end of the load show at once.
TEST_F(ReceiverFixture, PumpsAndLabelsAtIntervalsNotPerRecord) {
    TRecordReceiver rx(&conn);
    QLabel phone, calls, cost;
    rx.SetView({nullptr, nullptr, &phone, &calls, &cost});
    int pumps = 0;
    rx.ProcessMessages = [&pumps] { ++pumps; };
    rx.StartLoad();
    rx.BeginFile();
    QElapsedTimer clock;
    clock.start();
    const int records = 20000;
    for (int i = 0; i < records; ++i) {
        // Goes round 300 phones, from 9160000000 to 9160000299. The last record has i = 19999, and
        // 19999 % 300 = 199, hence the phone 9160000199 in the final caption beside the count of
        // 300.
        const auto r = Rec(QStringLiteral("91600%1").arg(i % 300, 5, 10, QLatin1Char('0')),
                           QStringLiteral("20200101120000"), QStringLiteral("CALL"), 100);
        rx.OnLoadCallBack(&r, i * 100 / records);
        if (i == 0) {
            EXPECT_EQ(pumps, 1);
            EXPECT_EQ(phone.text(), QStringLiteral("1: 9160000000"));
        }
    }
    rx.EndFile();
    // Taken after EndFile, so it covers every pump counted so far. The bound grows with the real
    // time: a load of 300 ms may pump 22 times, and a slow machine does not fail the test.
    const qint64 elapsed = clock.elapsed();
    // At most one pump per interval of 15 ms (and the first), whatever the rate of records.
    EXPECT_LE(pumps, 2 + elapsed / 15);
    EXPECT_LT(pumps, records / 10);
    EXPECT_EQ(rx.LoadedPhonesCount(), 300);
    EXPECT_EQ(rx.LastCurrentPhoneCaption(), QStringLiteral("300: 9160000199"));
    const int before = pumps;
    // The closing progress call and ShowFinalValues must bring the labels up to the last record,
    // however recently they were refreshed.
    rx.OnLoadCallBack(nullptr, 100);
    rx.ShowFinalValues();
    EXPECT_GE(pumps, before);
    EXPECT_EQ(calls.text(), TRecordReceiver::CountText(records));
    EXPECT_EQ(phone.text(), QStringLiteral("300: 9160000199"));
}

// A reader that reports its progress before every event and hands a record at every other one
// (as the SAX readers do): the counters and the phone still follow the load, not only at its end.
TEST_F(ReceiverFixture, CountersFollowTheLoadWithProgressBetweenTheRecords) {
    TRecordReceiver rx(&conn);
    QLabel phone(QStringLiteral("-")), calls(QStringLiteral("0")), cost(QStringLiteral("0"));
    rx.SetView({nullptr, nullptr, &phone, &calls, &cost});
    rx.ProcessMessages = [] {};
    // A clock moved by hand, one step for each pair of calls, makes the label delay independent of
    // the speed of the machine.
    qint64 now = 0;
    rx.Clock = [&now] { return now; };
    rx.StartLoad();
    rx.BeginFile();
    const auto r = Rec(QStringLiteral("9160000001"), QStringLiteral("20200101000000"),
                       QStringLiteral("CALL"), 10000);
    const int records = 2000;
    for (int i = 0; i < records; ++i) {
        // The progress call comes first at every clock value. If it used up the interval that the
        // labels wait for, the record right after it would find nothing due and the counters would
        // never move.
        rx.OnLoadCallBack(nullptr, i * 100 / records);
        rx.OnLoadCallBack(&r, i * 100 / records);
        ++now;
    }
    // Shown while loading: a count and a cost at most a label delay behind the records.
    int shown = -1;
    // Accepts a lag of up to 200 records, from 1800 to 2000. Count and cost must match for the
    // same n, for example 1850 calls with 18500000 raw, so both labels come from the same moment.
    for (int n = records - 200; n <= records && shown < 0; ++n)
        if (calls.text() == TRecordReceiver::CountText(n) &&
            cost.text() == TRecordReceiver::CostText(Rtl::Currency::FromRaw(n * 10000LL)))
            shown = n;
    EXPECT_GT(shown, 0) << calls.text().toStdString() << " " << cost.text().toStdString();
    EXPECT_EQ(phone.text(), QStringLiteral("1: 9160000001"));
    // Ends the file after the checks on purpose: the labels above are those of a load still under
    // way.
    rx.EndFile();
}
