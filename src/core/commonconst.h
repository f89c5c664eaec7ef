#pragma once

#include <QString>
#include <QtGlobal>

// The category vocabulary and fixed values shared by every subsystem. The codes are stored as
// they stand in the call table and compared exactly.
namespace Korimo::CommonConst {

// Row categories (ServicePrep): usage
inline const QString SP_CALL = QStringLiteral("CALL");
inline const QString SP_SMS = QStringLiteral("SMS");
inline const QString SP_INTERNET = QStringLiteral("INTERNET");
inline const QString SP_OTHER = QStringLiteral("OTHER");
// The older charge code; it does not contain "_PLATA", so it is no charge for IsItPlata.
inline const QString SP_PLATA = QStringLiteral("PLATA");
// Charges
inline const QString SP_ABON_PLATA = QStringLiteral("ABON_PLATA");
inline const QString SP_OTHER_PLATA = QStringLiteral("OTHER_PLATA");
inline const QString SP_TOTAL_PLATA = QStringLiteral("TOTAL_PLATA");
inline const QString SP_CALLS_PLATA = QStringLiteral("CALLS_PLATA");
inline const QString SP_NDS_PLATA = QStringLiteral("NDS_PLATA");
inline const QString SP_DETAIL_PLATA = QStringLiteral("DETAIL_PLATA");
// A code containing this, compared without regard to case, is a charge.
inline const QString PLATA_MARK = QStringLiteral("_PLATA");

// Zone codes (local_MG_roum)
inline const QString ZONE_LOCAL = QStringLiteral("LOCAL");
inline const QString ZONE_MG = QStringLiteral("MG");
inline const QString ZONE_ROUM = QStringLiteral("ROUM");
inline const QString ZONE_OTHER = QStringLiteral("OTHER");

// Directions: index 0 incoming, 1 outgoing.
inline const QString DIRECTIONS = QStringLiteral("IO");
inline const QString DIR_IN = QStringLiteral("I");
inline const QString DIR_OUT = QStringLiteral("O");

// Phone types, indexed from 0: "-" no directory, "S" employee, "P" partner, "K" known,
// "1".."7" the extra directories. "-" is never stored.
inline const QString PHONE_TYPES = QStringLiteral("-SPK1234567");
inline const QString PT_NONE = QStringLiteral("-");
inline const QString PT_SOTRUD = QStringLiteral("S");
inline const QString PT_PARTNER = QStringLiteral("P");
inline const QString PT_KNOWN = QStringLiteral("K");

// Cost-correction codes (CorrectCostCode)
constexpr int CORRECT_COST_OFF = -1;
constexpr int CORRECT_COST_MULTIPLY = 0;
constexpr int CORRECT_COST_DIVIDE = 1;

// Sentinels
inline const QString TOTAL_PHONE = QStringLiteral("TOTAL");
inline const QString EMPTY_ID = QStringLiteral("Empty ID");
// A grid-routine row argument equal to this means the grid's last row.
constexpr qint32 LAST_ROW = 111111111;
// Not a number: the default of amount parsing in the MTS readers.
constexpr qint32 NOT_A_NUMBER = -230973;
// 1.18 / 0.18: amount - amount / this is the amount without 18 % VAT.
constexpr double NDS_18_DIVIDER = 6.555555555555555;
// The native error number of a duplicate-key insert of the original storage, as unsigned
// 32-bit (-105121349 read signed). Our storage recognises duplicate keys by the driver's codes.
constexpr double DUPLICATE_KEY_ERROR = 4189845947.0;
constexpr double DUPLICATE_KEY_ERROR_2 = 4189845947.0;

} // namespace Korimo::CommonConst
