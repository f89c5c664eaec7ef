#pragma once

// The program settings as plain values: every setting of the settings dialog with its
// default, read from and written to the settings file, and the values derived from them.
// The settings dialog edits one of these; the rest of the program reads it.

#include "core/commonmethods.h"
#include "platform/rtl/currency.h"

#include <QColor>
#include <QString>

#include <array>

namespace Platform {
class TMemIniFile;
}

namespace Korimo::Classes::Common {

// [SvodReport] "WhatCostUseWithLimits": the charges used for overspending when a detail
// carries the operator's totals.
enum class TWhatCostUseWithLimits {
    Ask,         // ""
    UseOperCost, // "UseOperCost"
    UseCalcCost  // "UseCalcCost"
};

// [Setup] "RoundMinutes": rounding of outgoing minutes.
enum class TRoundMinutes {
    After60, // "After60": 0-3 s = 0, 3-60 s = 1 minute, longer as it is
    Minutes  // "Minutes": 0-3 s = 0, longer by the minute
};

class TSettings : public ISetupValues {
public:
    // The defaults; LOCAL_Catalog is WorkDir + "Base/".
    TSettings();
    TSettings(const TSettings &) = default;
    TSettings &operator=(const TSettings &) = default;
    // No longer the run's settings if it was.
    ~TSettings() override;

    // [Base]
    bool ServerBase = false; // "Type": "MSSQL" for the server, else local files
    // The server's connection string with its password; the settings file keeps the string
    // without it and the password scrambled (MailPasswordKey) under "MSSQL_Password".
    QString MSSQL_ConnectionString;
    QString LOCAL_Catalog;

    // [Colors], colours as 0x00BBGGRR
    int ColorSotrud = 15400938;
    int ColorPartner = 14811135;
    int ColorKnown = 16771818;
    int ColorAllOther = 16777215;
    int ColorGridGraphic = 33023; // "GridGraphic"

    // [Setup]
    bool IfOnePhoneThenAutoDetail = true;
    bool MtsHtml_UseCorrectTable = true;
    std::array<bool, 7> WorkDays{};   // "Work Day 01" (Monday) .. "Work Day 07"
    std::array<bool, 24> WorkHours{}; // "Work Hour 00" .. "Work Hour 23"
    bool CorrectCost = false;
    int CorrectCostOperation = 0;   // 0 multiply, 1 divide
    double CorrectCostConstant = 1; // never 0
    bool IgnoreEmptyAbonentAndNullCost = false;
    bool OpenMainWindowAfterStart = true;
    bool ShowAdminTools = false;
    bool ShowOperIcons = true;
    bool ShowInDetailPlates = false;
    bool SmsIfOneSec = true;
    bool MDI = true;
    bool AddNdsToFileNames = true;
    bool AddAbcdefButtons = true;
    bool FixPhoneSotrud = false;
    int CompareDigits = 10;
    int RoundCost = 4;
    TRoundMinutes RoundMinutes = TRoundMinutes::After60;
    quint16 MailPasswordKey; // the key of the stored mail password's scrambler

    // [SvodReport]
    TWhatCostUseWithLimits WhatCostUseWithLimits = TWhatCostUseWithLimits::Ask;

    // [Setup] "ClientNumber": the organisation's client number, -1 when none. Read once at
    // start-up (LoadClientNumber), never written.
    int ClientNumber = -1;

    // Reads every setting of the dialog (not ClientNumber); missing keys give the defaults.
    void Load(const Platform::TMemIniFile &ini);
    // Writes every setting of the dialog, in the dialog's order.
    void Save(Platform::TMemIniFile &ini) const;
    void LoadClientNumber(const Platform::TMemIniFile &ini);
    static TWhatCostUseWithLimits ReadWhatCostUseWithLimits(const Platform::TMemIniFile &ini);

    // Derived values.
    // -1 off, 0 multiply, 1 divide by CorrectCostFactor.
    int CorrectCostCode() const;
    // The constant rounded to four decimals; 1 when that is 0.
    Rtl::Currency CorrectCostFactor() const;
    QColor GridGraphColor() const;

    // Makes these the run's settings: publishes CompareDigits, RoundCost and the cost
    // correction to the program-wide values and serves the working calendar and directory
    // colours of the common routines. The object must stay alive while it is the run's.
    void Apply() const;
    // The settings last applied; the defaults when none is.
    static const TSettings &Current();

    // ISetupValues
    bool WorkDay(int weekDay) const override;
    bool WorkHour(int hour) const override;
    QColor DirectoryColor(QChar phoneType) const override;
};

} // namespace Korimo::Classes::Common
