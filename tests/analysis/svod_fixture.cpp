/*
 * Gives each summary test a registry of four rows, a call detail and a numbering-plan decoder, in
 * a temporary folder or on the server. SetUp connects DM and Base to the backend of the run, a
 * test then stores its rows with MakeDetail, which also selects that detail in Base, and Build
 * summarises May 2026 from both. MakeDetail has to come before Build, since Build reads whichever
 * detail Base has chosen. The run decoder and the correction and comparison settings are shared by
 * the whole process, so TearDown puts them back for the next test.
 */
#include "svod_fixture.h"

#include "analysis/abcdefoperatornames.h"
#include "analysis/svodbuild.h"
#include "core/globals.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>

namespace SvodTest {

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::TBase;
using Korimo::Storage::TSchema;

const char *const PhoneA = "9160000001";
const char *const PhoneB = "9160000002";

// Parses the amount from text, so an expected value such as 0.3333 does not pass through a double.
// A text that does not parse fails the test but the function still returns, because EXPECT_TRUE
// does not leave it.
Rtl::Currency Money(const char *text) {
    Rtl::Currency c;
    EXPECT_TRUE(Rtl::Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

void SvodFixture::SetUp() {
    TBackendTest::SetUp();
    // A skip or a fatal failure in the base SetUp ends only that function; without this check the
    // code below would go on with a backend that was not prepared.
    if (IsSkipped() || HasFatalFailure())
        return;
    if (IsServer()) {
        DM.ADOConnectionReestr->SetServerConnectionString(Db->ConnectionString());
        Base.SetCurrentBaseDir(QString());
        Base.SetServerConnectionString(Db->ConnectionString());
        TSchema::EnsureReestrTables(*DM.ADOConnectionReestr);
    } else {
        BaseDir = Db->Dir() + QStringLiteral("/Base/");
        // The folder has to exist before the registry file is created in it, as SQLite makes no
        // folders. On the server this branch is passed over and BaseDir stays empty.
        ASSERT_TRUE(QDir().mkpath(BaseDir));
        const QString reestr = TBase::ReestrFileName(BaseDir);
        TSchema::CreateReestrDatabase(reestr, false);
        DM.SetLocalReestr(reestr);
        Base.SetCurrentBaseDir(BaseDir);
    }

    const char *insert =
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, Comments, phone_type, EMail, "
        "Department, Posit, TabelNum, SvodComment, limit_type, limit_money_Full, "
        "abon_plata_pay_org, other_plata_pay_org, call_to_sotrud_pay_org, "
        "call_to_partner_pay_org) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The values follow the order of the sixteen columns above. The two employees split their
    // costs differently: A has a limit of 100 and no flag set, B has no limit and one "Y", for the
    // other charges. The partner and the known number leave limit and flags NULL.
    const QVariantList rows[] = {
        {PhoneA, "+7 (916) 000-00-01", "Иванов И.И.", "на испытательном сроке", "S",
         "ivanov@example.com", "Продажи", "Менеджер", "101", "сверх 100 руб.", "F", 100, "N", "N",
         "N", "N"},
        {PhoneB, "+7 (916) 000-00-02", "Петрова А.С.", "", "S", "petrova@example.com",
         "Бухгалтерия", "Бухгалтер", "102", "", "N", QVariant(), "N", "Y", "N", "N"},
        {"4950000201", "4950000201", "ООО Партнёр", "", "P", "", "", "", "", "", QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"4991234567", "4991234567", "Такси", "", "K", "", "", "", "", "", QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const QVariantList &r : rows)
        DM.ADOConnectionReestr->Execute(QString::fromLatin1(insert), r);

    QFile plan(QStringLiteral(TARVEXA_FIXTURES "/analysis/abcdef_plan.txt"));
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    Decoder =
        std::make_unique<Korimo::Classes::AbcDefDecoder::TAbcDefDecoder>(true, plan.readAll());
    // The operator names are adjusted before the decoder is handed to the run, so a build meets
    // only the adjusted ones.
    Korimo::Classes::AbcDefDecoder::AdjustOperatorNames(Decoder->Operators());
    // The run gets a plain pointer while Decoder keeps the ownership, so the pointer is valid only
    // as long as the fixture lives.
    Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(Decoder.get());
}

// googletest calls this even when SetUp failed or skipped the test. The run decoder is unset
// before the member that owns it is destroyed. The three settings go back to fixed values here, so
// a test that an ASSERT ended early does not pass its own values on to the next one.
void SvodFixture::TearDown() {
    Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(nullptr);
    Korimo::CorrectCostCode = -1;
    Korimo::CorrectCostFactor = Rtl::Currency(1);
    Korimo::CompareDigits = 10;
    DM.ADOConnectionDetail->Close();
    DM.ADOConnectionReestr->Close();
    TBackendTest::TearDown();
}

void SvodFixture::MakeDetail(const std::vector<TRow> &rows) {
    const QString name = QStringLiteral("Тест");
    // One of the last two arguments is empty: the folder on the server, the connection string on
    // the local backend.
    TestKit::MakeDetail(
        name, rows,
        {QStringLiteral("local_MG_roum"), {{QStringLiteral("ZonePC"), QStringLiteral("Москва")}}},
        BaseDir, IsServer() ? Db->ConnectionString() : QString());
    Base.SetConnectionString({name});
}

// Twenty of A's rows fall in May, thirteen of usage and seven charges; B has six and the empty
// number two. A's two rows of 99.00 stand just outside the month, so a period that let one through
// would show in the sums at once. The sums written out in the summary tests depend on each amount,
// hour and weekday here.
void SvodFixture::MakeStandardDetail() {
    // 2026-05-04 is a Monday. The period of the tests is May 2026.
    MakeDetail({
        // employee A: usage
        {PhoneA, "20260504100000", PhoneB, 125, "O", "Исходящий", "CALL", "LOCAL", 2.50},
        {PhoneA, "20260504200000", "4950000201", 60, "I", "Входящий", "CALL", "LOCAL", 0.40},
        {PhoneA, "20260505093000", "9031234567", 61, "O", "Исходящий", "CALL", "MG", 10.00},
        {PhoneA, "20260506120000", "4991234567", 30, "I", "Входящий", "CALL", "MG", 1.00},
        {PhoneA, "20260509110000", "9161234567", 1, "O", "SMS", "SMS", "LOCAL", 1.50},
        {PhoneA, "20260509110500", "9161234567", 1, "I", "SMS", "SMS", "LOCAL", 0},
        {PhoneA, "20260510150000", "", 2048, "O", "Интернет", "INTERNET", "LOCAL", 3.00},
        {PhoneA, "20260511100000", "9211234567", 200, "O", "Роуминг", "CALL", "ROUM", 20.00},
        {PhoneA, "20260511100500", "9211234567", 0, "I", "Роуминг SMS", "SMS", "ROUM", 0.50},
        {PhoneA, "20260511110000", "", 4096, "O", "Роуминг интернет", "INTERNET", "ROUM", 5.00},
        {PhoneA, "20260512100000", "0611", 30, "O", "Исходящий", "CALL", "LOCAL", 0},
        {PhoneA, "20260512100500", "0622", 40, "O", "Исходящий", "CALL", "LOCAL", 0.75},
        {PhoneA, "20260513120000", "MEGAF", 0, "O", "Прочее", "OTHER", "ROUM", 0.25},
        // employee A: charges, the old code among them
        {PhoneA, "20260520000000", "", 0, "", "Абон. плата (старая)", "PLATA", "", 12.00},
        {PhoneA, "20260520120000", "", 0, "", "Детализация", "DETAIL_PLATA", "", 7.00},
        {PhoneA, "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100.00},
        {PhoneA, "20260531000002", "", 0, "", "Прочие", "OTHER_PLATA", "", 15.00},
        {PhoneA, "20260531000003", "", 0, "", "Итого", "TOTAL_PLATA", "", 200.00},
        {PhoneA, "20260531000004", "", 0, "", "НДС", "NDS_PLATA", "", 30.00},
        {PhoneA, "20260531000005", "", 0, "", "Услуги связи", "CALLS_PLATA", "", 50.00},
        // outside the period
        {PhoneA, "20260430235959", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 99.00},
        {PhoneA, "20260601000001", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 99.00},
        // employee B
        {PhoneB, "20260507100000", PhoneA, 90, "I", "Входящий", "CALL", "LOCAL", 0},
        {PhoneB, "20260507110000", "4950000201", 45, "O", "Исходящий", "CALL", "LOCAL", 0.90},
        {PhoneB, "20260508180000", "9161111111", 300, "O", "Исходящий", "CALL", "LOCAL", 4.00},
        {PhoneB, "20260508181000", "4991234567", 1, "O", "SMS", "SMS", "LOCAL", 1.10},
        {PhoneB, "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 50.00},
        {PhoneB, "20260531000002", "", 0, "", "Прочие", "OTHER_PLATA", "", 5.00},
        // an empty number
        {"", "20260515120000", "9161234567", 10, "O", "Исходящий", "CALL", "LOCAL", 0.30},
        {"", "20260531000003", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 1.00},
    });
}

// CompareDigits is read at each call, so a test that compares fewer digits has to set it before
// calling. The period is fixed: rows outside May 2026 do not reach the summaries.
void SvodFixture::Build(TPhoneSvodCollection &svods, Rtl::Currency nds, bool useTotalPlata,
                        const QStringList &servTypes, const TSvodSettings &settings,
                        bool throughQuery) {
    Platform::TADOQuery reestr(DM.ADOConnectionReestr);
    OpenSvodReestr(reestr, Korimo::CompareDigits);
    TSvodBuildParams params;
    params.NDS_FACTOR = nds;
    params.UseTotalPlataFromDetail = useTotalPlata;
    params.ServTypes = servTypes;
    params.Settings = settings;
    const QString from = QStringLiteral("20260501"), to = QStringLiteral("20260531");
    if (throughQuery) {
        // The query is declared before the row source that reads through it, and so outlives it.
        Platform::TADOQuery detail(DM.ADOConnectionDetail);
        OpenSvodDetail(detail, Base, from, to);
        TQuerySvodRows rows(detail);
        BuildPhoneSvods(svods, reestr, rows, params);
    } else {
        auto rows = OpenSvodRows(DM.ADOConnectionDetail, Base, from, to);
        BuildPhoneSvods(svods, reestr, *rows, params);
    }
}

} // namespace SvodTest
