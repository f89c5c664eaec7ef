/*
 * Builds the small world the summary report tests run on: registry rows, a call detail and a
 * report window over both. The constructor fills the registry and installs a process-wide number
 * decoder, a detail is then made and chosen, and a window is built last from the environment's
 * context. The environment must outlive its windows, since its destructor withdraws the decoder
 * and closes both connections.
 */
#include "svodreport_kit.h"

#include "analysis/abcdefoperatornames.h"
#include "core/globals.h"

#include <QFile>

#include <gtest/gtest.h>

namespace SvodReportKit {

using Korimo::Classes::AbcDefDecoder::TAbcDefDecoder;

const char *const SvodPhoneA = "9160000001";
const char *const SvodPhoneB = "9160000002";
const char *const PhoneC = "9160000003";

Env::Env() {
    const char *insert =
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type, Department, Posit, "
        "TabelNum, SvodComment, limit_type, limit_money_Full, abon_plata_pay_org, "
        "other_plata_pay_org, call_to_sotrud_pay_org, call_to_partner_pay_org) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The values are bound by position, so each row keeps the order of the fourteen columns named
    // in the insert. A null QVariant leaves the money limit unset for B and C.
    const QVariantList rows[] = {
        {SvodPhoneA, "+7 (916) 000-00-01", "Иванов И.И.", "S", "Продажи", "Менеджер", "101",
         "сверх 100 руб.", "F", 100, "N", "N", "N", "N"},
        {SvodPhoneB, "+7 (916) 000-00-02", "Петрова А.С.", "S", "Бухгалтерия", "Бухгалтер", "102",
         "", "N", QVariant(), "Y", "Y", "N", "N"},
        {PhoneC, "9160000003", "Сидоров П.П.", "S", "Продажи", "Водитель", "103", "", "A",
         QVariant(), "N", "N", "N", "N"},
    };
    for (const QVariantList &r : rows)
        DM->ADOConnectionReestr->Execute(QString::fromLatin1(insert), r);
    QFile plan(QStringLiteral(TARVEXA_FIXTURES "/analysis/abcdef_plan.txt"));
    // An EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(plan.open(QIODevice::ReadOnly));
    FDecoder = std::make_unique<TAbcDefDecoder>(true, plan.readAll());
    Korimo::Classes::AbcDefDecoder::AdjustOperatorNames(FDecoder->Operators());
    // Hands over a raw pointer; FDecoder keeps the ownership.
    TAbcDefDecoder::SetRunDecoder(FDecoder.get());
}

Env::~Env() {
    // Withdrawn first: FDecoder is freed after this body, and the global pointer would otherwise
    // dangle.
    TAbcDefDecoder::SetRunDecoder(nullptr);
    DM->ADOConnectionDetail->Close();
    DM->ADOConnectionReestr->Close();
}

void Env::MakeDetail(const std::vector<TRow> &rows, const QString &name) {
    TestKit::MakeDetail(name, rows, {QStringLiteral("local_MG_roum"), {}}, BaseDir);
    // A later call under another name moves the choice to the new detail, which is how a test
    // replaces the standard rows.
    Base->SetConnectionString({name});
}

void Env::MakeStandardDetail() {
    MakeDetail({
        {SvodPhoneA, "20260501000000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 2.00},
        {SvodPhoneA, "20260504100000", "9031234567", 125, "O", "Исходящий", "CALL", "LOCAL", 2.50},
        {SvodPhoneA, "20260509110000", "9161234567", 1, "O", "SMS", "SMS", "LOCAL", 1.50},
        {SvodPhoneA, "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100.00},
        {SvodPhoneA, "20260531000003", "", 0, "", "Итого", "TOTAL_PLATA", "", 206.004},
        {SvodPhoneB, "20260507110000", "4950000201", 45, "O", "Исходящий", "CALL", "LOCAL", 0.90},
        {SvodPhoneB, "20260508180000", "9161111111", 300, "O", "ИСХОДЯЩИЙ", "CALL", "LOCAL", 4.00},
        {SvodPhoneB, "20260508181000", "4991234567", 1, "O", "SMS", "SMS", "LOCAL", 1.10},
        {"9160000009", "20260415100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 3.00},
        {"", "20260515120000", "9161234567", 10, "O", "Исходящий", "CALL", "LOCAL", 0.30},
    });
}

std::unique_ptr<Korimo::Forms::SvodReport::TfrmSvodReport>
Env::Window(Korimo::Forms::SvodReport::TSvodReportHooks Hooks) const {
    auto w = std::make_unique<Korimo::Forms::SvodReport::TfrmSvodReport>(Context(), nullptr,
                                                                         nullptr, std::move(Hooks));
    // The unique_ptr owns the window, so a close must not delete it as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

Korimo::Forms::SvodReport::TSharedStringList List(const QStringList &items) {
    return std::make_shared<QStringList>(items);
}

} // namespace SvodReportKit
