/*
 * Holds the program settings as values, moves them between an ini object and the fields, and
 * publishes the chosen set to the program. Two walkers list the booleans and the colours with
 * their keys and defaults, so loading and saving run over the same lists. Load replaces several
 * kinds of unusable input with a usable value, and Save writes the fields back in a form Load
 * accepts. Apply copies the numeric values to the Korimo globals and registers the object's
 * address, which Current then hands out until the destructor withdraws it.
 */
#include "core/settings.h"

#include "core/encodedecode.h"
#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/ini/memini.h"
#include "platform/rtl/sysutils.h"

namespace Korimo::Classes::Common {

namespace {

const QString kBase = QStringLiteral("Base");
const QString kColors = QStringLiteral("Colors");
const QString kSetup = QStringLiteral("Setup");
const QString kSvodReport = QStringLiteral("SvodReport");

// Not owned: Apply stores the address here and the destructor of that same object clears it. Null
// means nothing is applied.
const TSettings *gCurrent = nullptr;

// d counts from 0 while the key counts from 1 with two digits: 0 gives "Work Day 01", 6 gives
// "Work Day 07".
QString WorkDayKey(int d) {
    return QStringLiteral("Work Day %1").arg(d + 1, 2, 10, QLatin1Char('0'));
}

// Unlike the days, the hour goes into the key unshifted: 9 gives "Work Hour 09".
QString WorkHourKey(int h) {
    return QStringLiteral("Work Hour %1").arg(h, 2, 10, QLatin1Char('0'));
}

// The plain booleans of [Setup], in the dialog's order; the calendar sits between the
// first two and the rest.
template <typename Settings, typename Visit> void ForEachBool(Settings &s, Visit visit) {
    // The visitor gets the key, a reference to the field and the default. Settings is deduced as
    // const in Save and as mutable in Load and the constructor. Literal keys and the built
    // calendar keys differ in type, so a visitor has to take the key generically.
    visit("IfOnePhoneThenAutoDetail", s.IfOnePhoneThenAutoDetail, true);
    visit("MtsHtml_UseCorrectTable", s.MtsHtml_UseCorrectTable, true);
    // Index 0 is Monday, so d < 5 makes Monday to Friday the default working days.
    for (int d = 0; d < 7; ++d)
        visit(WorkDayKey(d), s.WorkDays[d], d < 5);
    // Both ends count: 9 to 17 are nine boxes, the time from 09:00 to 18:00.
    for (int h = 0; h < 24; ++h)
        visit(WorkHourKey(h), s.WorkHours[h], h >= 9 && h <= 17);
    visit("CorrectCost", s.CorrectCost, false);
    visit("IgnoreEmptyAbonentAndNullCost", s.IgnoreEmptyAbonentAndNullCost, false);
    visit("OpenMainWindowAfterStart", s.OpenMainWindowAfterStart, true);
    visit("ShowAdminTools", s.ShowAdminTools, false);
    visit("ShowOperIcons", s.ShowOperIcons, true);
    visit("ShowInDetailPlates", s.ShowInDetailPlates, false);
    visit("SmsIfOneSec", s.SmsIfOneSec, true);
    visit("MDI", s.MDI, true);
    visit("AddNdsToFileNames", s.AddNdsToFileNames, true);
    visit("AddAbcdefButtons", s.AddAbcdefButtons, true);
    visit("FixPhoneSotrud", s.FixPhoneSotrud, false);
}

// The constructor does not run this list; a new object gets its colours from the initialisers in
// the class. A changed default has to be changed in both places.
template <typename Settings, typename Visit> void ForEachColor(Settings &s, Visit visit) {
    visit("Sotrud", s.ColorSotrud, 15400938);
    visit("Partner", s.ColorPartner, 14811135);
    visit("Known", s.ColorKnown, 16771818);
    visit("AllOther", s.ColorAllOther, 16777215);
    visit("GridGraphic", s.ColorGridGraphic, 33023);
}

// The two overloads let one generic visitor handle both kinds of key. The QString one returns a
// reference to its argument, which for a built calendar key lives until the visit call ends.
QString Key(const char *key) {
    return QString::fromLatin1(key);
}
const QString &Key(const QString &key) {
    return key;
}

// Works on a copy, so the program's own format settings keep their separator while the file is
// read with a dot under any locale.
Rtl::TFormatSettings DotSettings() {
    Rtl::TFormatSettings fs = Rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    return fs;
}

} // namespace

// The calendar arrays start out all false in the class, so this pass is what gives a new object
// its working days and hours.
TSettings::TSettings()
    : LOCAL_Catalog(Korimo::WorkDir + QStringLiteral("Base/")),
      MailPasswordKey(Korimo::EncodeDecode::DefaultKey) {
    ForEachBool(*this, [](const auto &, bool &value, bool def) { value = def; });
}

TSettings::~TSettings() {
    if (gCurrent == this) {
        gCurrent = nullptr;
        // Another object may have been registered since Apply, so the registration is withdrawn
        // only if it still points here.
        if (&CommonMethods::SetupValues() == this)
            CommonMethods::SetSetupValues(nullptr);
    }
}

void TSettings::Load(const Platform::TMemIniFile &ini) {
    // The comparison is exact and case-sensitive: any text but "MSSQL" means local files, so the
    // "Local" that Save writes and the "LOCAL" default here act alike.
    ServerBase = ini.ReadString(kBase, QStringLiteral("Type"), QStringLiteral("LOCAL")) ==
                 QLatin1String("MSSQL");
    MSSQL_ConnectionString =
        ini.ReadString(kBase, QStringLiteral("MSSQL_ConnectionString"), QString());
    LOCAL_Catalog = ini.ReadString(kBase, QStringLiteral("LOCAL_Catalog"),
                                   Korimo::WorkDir + QStringLiteral("Base/"));
    ForEachColor(*this, [&ini](const char *key, int &value, int def) {
        value = ini.ReadInteger(kColors, Key(key), def);
    });
    ForEachBool(*this, [&ini](const auto &key, bool &value, bool def) {
        value = ini.ReadBool(kSetup, Key(key), def);
    });
    // Any number but 1 becomes 0, so a loaded operation is either multiply or divide.
    CorrectCostOperation =
        ini.ReadInteger(kSetup, QStringLiteral("CorrectCostOperation"), 0) == 1 ? 1 : 0;
    // Zero stands for both an unreadable text and a real zero, and both end as 1: "abc" and "0"
    // each load as the neutral factor.
    double constant = 0;
    if (!Rtl::TryStrToFloat(
            ini.ReadString(kSetup, QStringLiteral("CorrectCostConstant"), QStringLiteral("1"))
                .trimmed(),
            constant, DotSettings()))
        constant = 0;
    CorrectCostConstant = constant == 0 ? 1 : constant;
    // The unsigned cast lets one comparison catch both ends of the range: -1 turns into
    // 4294967295, lies above 0xFFFF and gives the default key.
    const quint32 key = quint32(ini.ReadInteger(kSetup, QStringLiteral("MailPasswordKey"),
                                                Korimo::EncodeDecode::DefaultKey));
    MailPasswordKey = key <= 0xFFFF ? quint16(key) : Korimo::EncodeDecode::DefaultKey;
    // The server password is kept scrambled beside the connection string; a password written
    // into the string itself is taken as it is (and moved out at the next save).
    const QString stored = ini.ReadString(kBase, QStringLiteral("MSSQL_Password"), QString());
    QString inlined;
    // Called for the password it extracts; the stripped string it returns is not needed here. This
    // step has to follow the reading of MailPasswordKey, which decodes the stored password.
    Platform::ConnectionStringWithoutPassword(MSSQL_ConnectionString, &inlined);
    if (!stored.isEmpty() && inlined.isEmpty())
        MSSQL_ConnectionString = Platform::ConnectionStringWithPassword(
            MSSQL_ConnectionString,
            QString::fromUtf8(Korimo::EncodeDecode::DecodeString(stored, MailPasswordKey)));
    WhatCostUseWithLimits = ReadWhatCostUseWithLimits(ini);
    CompareDigits = ini.ReadInteger(kSetup, QStringLiteral("CompareDigits"), 10);
    RoundCost = ini.ReadInteger(kSetup, QStringLiteral("RoundCost"), 4);
    RoundMinutes = ini.ReadString(kSetup, QStringLiteral("RoundMinutes"),
                                  QStringLiteral("After60")) == QLatin1String("Minutes")
                       ? TRoundMinutes::Minutes
                       : TRoundMinutes::After60;
}

void TSettings::Save(Platform::TMemIniFile &ini) const {
    ini.WriteString(kBase, QStringLiteral("Type"),
                    ServerBase ? QStringLiteral("MSSQL") : QStringLiteral("Local"));
    QString password;
    ini.WriteString(kBase, QStringLiteral("MSSQL_ConnectionString"),
                    Platform::ConnectionStringWithoutPassword(MSSQL_ConnectionString, &password));
    // Without the deletion an old stored password would be attached again at the next Load,
    // because the string would then carry none of its own.
    if (!password.isEmpty())
        ini.WriteString(kBase, QStringLiteral("MSSQL_Password"),
                        Korimo::EncodeDecode::EncodeString(password.toUtf8(), MailPasswordKey));
    else
        ini.DeleteKey(kBase, QStringLiteral("MSSQL_Password"));
    ini.WriteString(kBase, QStringLiteral("LOCAL_Catalog"), LOCAL_Catalog);
    ForEachColor(*this, [&ini](const char *key, const int &value, int) {
        ini.WriteInteger(kColors, Key(key), value);
    });
    ForEachBool(*this, [&ini](const auto &key, const bool &value, bool) {
        ini.WriteBool(kSetup, Key(key), value);
    });
    ini.WriteInteger(kSetup, QStringLiteral("CorrectCostOperation"), CorrectCostOperation);
    // The field is public and can be set to 0 from outside, so the rule that the file holds no
    // zero is enforced here as well.
    ini.WriteFloat(kSetup, QStringLiteral("CorrectCostConstant"),
                   CorrectCostConstant == 0 ? 1 : CorrectCostConstant);
    ini.WriteString(kSvodReport, QStringLiteral("WhatCostUseWithLimits"),
                    WhatCostUseWithLimits == TWhatCostUseWithLimits::UseOperCost
                        ? QStringLiteral("UseOperCost")
                        : (WhatCostUseWithLimits == TWhatCostUseWithLimits::UseCalcCost
                               ? QStringLiteral("UseCalcCost")
                               : QString()));
    ini.WriteInteger(kSetup, QStringLiteral("CompareDigits"), CompareDigits);
    ini.WriteInteger(kSetup, QStringLiteral("RoundCost"), RoundCost);
    ini.WriteString(kSetup, QStringLiteral("RoundMinutes"),
                    RoundMinutes == TRoundMinutes::Minutes ? QStringLiteral("Minutes")
                                                           : QStringLiteral("After60"));
    ini.WriteInteger(kSetup, QStringLiteral("MailPasswordKey"), MailPasswordKey);
}

void TSettings::LoadClientNumber(const Platform::TMemIniFile &ini) {
    ClientNumber = ini.ReadInteger(kSetup, QStringLiteral("ClientNumber"), -1);
}

// Static, so the choice can be read without a TSettings object. Case is ignored, and any other
// text means Ask.
TWhatCostUseWithLimits TSettings::ReadWhatCostUseWithLimits(const Platform::TMemIniFile &ini) {
    const QString v =
        ini.ReadString(kSvodReport, QStringLiteral("WhatCostUseWithLimits"), QString());
    if (v.compare(QLatin1String("UseOperCost"), Qt::CaseInsensitive) == 0)
        return TWhatCostUseWithLimits::UseOperCost;
    if (v.compare(QLatin1String("UseCalcCost"), Qt::CaseInsensitive) == 0)
        return TWhatCostUseWithLimits::UseCalcCost;
    return TWhatCostUseWithLimits::Ask;
}

int TSettings::CorrectCostCode() const {
    if (!CorrectCost)
        return -1;
    return CorrectCostOperation == 1 ? 1 : 0;
}

// A constant can be nonzero and still vanish in the rounding: 0.00004 becomes 0.0000 and yields 1,
// so a cost is neither wiped out nor divided by zero.
Rtl::Currency TSettings::CorrectCostFactor() const {
    const Rtl::Currency factor = Rtl::Currency::FromDouble(CorrectCostConstant).RoundTo(4);
    return factor == Rtl::Currency() ? Rtl::Currency(1) : factor;
}

QColor TSettings::GridGraphColor() const {
    return CommonMethods::IntToColor(ColorGridGraphic);
}

// Later changes to the fields reach the Korimo globals only through another Apply, while WorkDay,
// WorkHour and DirectoryColor read the fields at each call.
void TSettings::Apply() const {
    Korimo::CompareDigits = CompareDigits;
    Korimo::RoundCost = RoundCost;
    Korimo::CorrectCostCode = CorrectCostCode();
    // The factor of a correction turned off stays as it was.
    if (CorrectCost)
        Korimo::CorrectCostFactor = CorrectCostFactor();
    gCurrent = this;
    CommonMethods::SetSetupValues(this);
}

const TSettings &TSettings::Current() {
    // Built at the first call, even if settings are applied by then, and takes LOCAL_Catalog from
    // WorkDir as it stands at that moment.
    static const TSettings defaults;
    return gCurrent ? *gCurrent : defaults;
}

// Days run from 1 for Monday to 7 for Sunday; a number outside that range counts as not working
// and does not touch the array.
bool TSettings::WorkDay(int weekDay) const {
    return weekDay >= 1 && weekDay <= 7 && WorkDays[weekDay - 1];
}

bool TSettings::WorkHour(int hour) const {
    return hour >= 0 && hour <= 23 && WorkHours[hour];
}

// The letters are matched exactly, so a lower-case 's' or a null character gets the AllOther
// colour.
QColor TSettings::DirectoryColor(QChar phoneType) const {
    switch (phoneType.unicode()) {
    case 'S':
        return CommonMethods::IntToColor(ColorSotrud);
    case 'P':
        return CommonMethods::IntToColor(ColorPartner);
    case 'K':
        return CommonMethods::IntToColor(ColorKnown);
    default:
        return CommonMethods::IntToColor(ColorAllOther);
    }
}

} // namespace Korimo::Classes::Common
