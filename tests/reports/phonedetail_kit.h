/*
 * Sets up everything a call-detail test needs and takes it down in a fixed order. A test first
 * writes its calls with MakeDetail, then sums them with BuildSvods, and then opens a window
 * through NewWindow, handing it a summary from SvodOf. The fixture owns the decoder, the summaries
 * and the window, while the window works through raw pointers to the fixture's base, connections
 * and settings. The helpers after the fixture apply a client's settings, pass in a progress object
 * and answer the phone type dialog.
 */
#pragma once

// A registry and one detail on the test's backend, the run's numbering-plan decoder, the
// summaries of the detail, and a call-detail window over them.

#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "analysis/phonesvodcollection.h"
#include "analysis/svodbuild.h"
#include "core/globals.h"
#include "core/settings.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ini/memini.h"
#include "reports/phonedetail.h"
#include "reports/phonedetailexport.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailmenu.h"
#include "reports/phonedetailpage.h"
#include "reports/phonedetailsheets.h"
#include "reports/phonetypechange.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/storagevalues.h"
#include "storage/tbase.h"
#include "testkit/basebackend.h"
#include "testkit/children.h"
#include "testkit/detailkit.h"
#include "testkit/formanswerer.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

#include <memory>
#include <vector>

namespace PhoneDetailKit {

using Korimo::Classes::TBase;
using Korimo::Storage::TSchema;
namespace Svod = Korimo::Classes::CalcPhoneSvod;

using TCall = TestKit::TDetailCall;

inline const char *const PhoneA = "9161111111";  // employee, alias "Иванов"
inline const char *const PhoneB = "9162222222";  // in no directory
inline const char *const Partner = "9163333333"; // partner "Партнер"
// The quote would end an SQL string literal early, so a query that pastes the number in as it is
// fails on this phone.
inline const char *const Quoted = "916'0000";    // a number with a quote

// 2026-05-04 is a Monday, 2026-05-09 a Saturday.
inline std::vector<TCall> StandardCalls() {
    // The number after the partner is seconds for a call and bytes for an internet session. The
    // charge has neither date nor direction, so a period leaves it out: PhoneA then costs 2.5 + 0
    // + 1 + 1.5 + 3 = 8, and all phones 9.5 instead of 109.5. Tests compare these sums and the row
    // order by time, so a changed record changes their expected figures.
    return {
        {PhoneA, "20260504101500", Partner, 61, "O", "Исходящий", "CALL", "Зона 1", 2.5},
        {PhoneA, "20260504103000", Partner, 120, "I", "Входящий", "CALL", "Зона 1", 0},
        {PhoneA, "20260505120000", "0611", 5, "O", "Исходящий", "CALL", "", 1},
        {PhoneA, "20260509090000", "9164444444", 1, "O", "SMS", "SMS", "Зона 2", 1.5},
        {PhoneA, "20260510230000", "", 2048, "X", "Интернет", "INTERNET", "Зона 2", 3},
        {PhoneB, "20260504101000", "84951234567", 3, "O", "Исходящий", "CALL", "Зона 1", 0.5},
        {PhoneB, "20260506140000", "74951234567", 30, "I", "Входящий", "CALL", "Зона 1", 0.25},
        {PhoneA, "", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100},
        {Quoted, "20260507080000", Partner, 10, "O", "Исходящий", "CALL", "Зона 1", 0.75},
    };
}

// Base of the call-detail tests. A derived fixture that overrides TearDown must release what it
// built over these members first and then call this class's TearDown.
class TPhoneDetailTest : public TestKit::TBaseBackendTest {
protected:
    void SetUp() override {
        SetUpBase(TLocalBase::BaseFiles);
        // A skip or a fatal failure inside SetUpBase returns only from that function, so it is
        // checked here before the connections are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const char *insert = "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type, "
                             "limit_type, limit_money_Full, abon_plata_pay_org, "
                             "other_plata_pay_org, call_to_sotrud_pay_org, "
                             "call_to_partner_pay_org) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // Each row holds ten values in the order of the columns above. The partner has no limit or
        // payment settings, and its empty QVariants are stored as nulls.
        const QVariantList rows[] = {
            {PhoneA, PhoneA, "Иванов", "S", "F", 2, "N", "N", "N", "N"},
            {Partner, Partner, "Партнер", "P", QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant()},
        };
        for (const QVariantList &r : rows)
            DM.ADOConnectionReestr->Execute(QString::fromLatin1(insert), r);
        QFile plan(QStringLiteral(TARVEXA_FIXTURES "/analysis/abcdef_plan.txt"));
        ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
        Decoder =
            std::make_unique<Korimo::Classes::AbcDefDecoder::TAbcDefDecoder>(true, plan.readAll());
        Korimo::Classes::AbcDefDecoder::AdjustOperatorNames(Decoder->Operators());
        // The decoder is registered as a raw pointer while the fixture keeps ownership, so
        // TearDown has to clear it before Decoder is destroyed.
        Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(Decoder.get());
    }
    void TearDown() override {
        // The window goes first, because it points to the base, the connections and the settings
        // and was handed summaries from Svods. The base is closed last, when nothing built on it
        // is left.
        Window.reset();
        Svods.reset();
        Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::SetRunDecoder(nullptr);
        TBaseBackendTest::TearDown();
    }

    void MakeDetail(const std::vector<TCall> &calls) {
        const QString name = QStringLiteral("Май");
        // The qualified name is needed, as the member of the same name hides the TestKit function.
        // The nested pairs give a column and its value: the lists show "ВТК" beside "Зона 1".
        TestKit::MakeDetail(name, calls,
                            {QStringLiteral("ZonePC"),
                             {{QStringLiteral("ZoneVTK"), QStringLiteral("ВТК")},
                              {QStringLiteral("local_MG_roum"), QStringLiteral("LOCAL")}}},
                            Base.CurrentBaseDir(), IsServer() ? Db->ConnectionString() : QString());
        // Makes the new detail the current one. BuildSvods reads through the detail connection, so
        // it has to come after this.
        Base.SetConnectionString({name});
    }

    // Every phone's summary and the total "TOTAL" over the whole detail.
    void BuildSvods() {
        // A second call replaces the whole collection, and pointers taken from SvodOf before it
        // are no longer valid.
        Svods = std::make_unique<Svod::TPhoneSvodCollection>();
        Platform::TADOQuery reestr(DM.ADOConnectionReestr);
        Svod::OpenSvodReestr(reestr, Korimo::CompareDigits);
        auto rows = Svod::OpenSvodRows(DM.ADOConnectionDetail, Base, QString(), QString());
        Svod::BuildPhoneSvods(*Svods, reestr, *rows, {});
    }
    // The summary stays owned by Svods, and Svods is null until BuildSvods has run.
    Svod::TPhoneSvod *SvodOf(const QString &id) { return Svods->GetSvodByID(id); }

    // The context holds addresses of fixture members, so a window built from it must not outlive
    // the fixture.
    Korimo::Forms::TWindowContext Context() {
        Korimo::Forms::TWindowContext c;
        c.Base = &Base;
        c.DM = &DM;
        c.IniFile = &Ini;
        return c;
    }
    Korimo::Forms::PhoneDetail::TfrmPhoneDetail &
    NewWindow(Korimo::Forms::PhoneDetail::TPhoneDetailServices services = {}) {
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment. References to the old window, its pages and grids end here.
        Window = std::make_unique<Korimo::Forms::PhoneDetail::TfrmPhoneDetail>(
            Context(), nullptr, nullptr, std::move(services));
        Window->SetCaptionSuffix(QStringLiteral("тест"));
        return *Window;
    }

    // Members are destroyed in reverse order, so the window would go before the summaries, the
    // decoder and these settings even without TearDown. Keep Window last.
    Platform::TMemIniFile Ini;
    std::unique_ptr<Korimo::Classes::AbcDefDecoder::TAbcDefDecoder> Decoder;
    std::unique_ptr<Svod::TPhoneSvodCollection> Svods;
    std::unique_ptr<Korimo::Forms::PhoneDetail::TfrmPhoneDetail> Window;
};

// The grid the search and the drawing mode of the window act on; null for none.
inline const Platform::TAdvStringGrid *
ActiveGrid(const Korimo::Forms::PhoneDetail::TfrmPhoneDetail &w) {
    return w.ActivePage() ? w.ActivePage()->ActiveGrid() : nullptr;
}

// The services of a window whose builds and exports report to the progress Make makes.
inline Korimo::Forms::PhoneDetail::TPhoneDetailServices
ProgressBy(std::function<std::unique_ptr<Korimo::Classes::Common::IProgress>(
               const Korimo::Classes::Common::TProgressStart &)>
               Make) {
    // Only the progress service is set, and the others keep their default values.
    Korimo::Forms::PhoneDetail::TPhoneDetailServices services;
    services.Progress = std::move(Make);
    return services;
}

// The call-detail fixture with the settings of one client installation applied; the defaults
// again after the test.
class TClientDetailTest : public TPhoneDetailTest {
protected:
    // Other fields of Client set beforehand are applied along with the number.
    void UseClient(int number) {
        Client.ClientNumber = number;
        Client.Apply();
    }
    void TearDown() override {
        // Applied settings outlast the fixture object, so without this the next test would run
        // under the client's number.
        Default.Apply();
        TPhoneDetailTest::TearDown();
    }
    // Default is not changed here and so keeps the values it was constructed with, which makes it
    // fit for the reset.
    Korimo::Classes::Common::TSettings Client, Default;
};

// Answers the phone type dialog while it lives.
class TAnswerDialog {
public:
    using TDialog = Korimo::Forms::Helpers::PhoneTypeChange::TfrmPhoneTypeChange;
    // The answer is tied to this object's lifetime, so it needs a named local that lives until the
    // dialog has been shown. A temporary would be gone at the end of its statement.
    explicit TAnswerDialog(std::function<int(TDialog &)> answer) {
        FForms.On<TDialog>(std::move(answer));
    }

private:
    TestKit::FormAnswerer FForms;
};

// The phone type dialog's answer that adds the number to the partners under Alias.
inline std::function<int(TAnswerDialog::TDialog &)> AddAsPartner(const QString &Alias) {
    // Alias is captured by copy, because the returned function runs after the caller's string may
    // have gone.
    return [Alias](TAnswerDialog::TDialog &d) {
        // click() acts as a user would and toggles the box, so it ends up checked only if the
        // dialog opens with it unchecked.
        TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
        TestKit::Child<QRadioButton>(d, "rbPartner")->click();
        TestKit::Child<QLineEdit>(d, "edAlias")->setText(Alias);
        // The returned code stands for the dialog's result, here as if it had been accepted.
        return int(QDialog::Accepted);
    };
}

} // namespace PhoneDetailKit
