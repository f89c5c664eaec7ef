/*
 * Holds the texts that name commands, request keys and response keys, so that code on either end
 * of an exchange can share one spelling. The constants are inline, so the sources that include
 * them share the same objects. Changing a text changes the protocol itself, while renaming a
 * constant does not.
 */
#pragma once

#include <QString>

// Command names and keys of the limit protocol.
namespace Korimo::Classes::CalcPhoneSvod::Constants::CalcLimitsProtocol {

inline const QString ID = QStringLiteral("ID");
inline const QString NAME = QStringLiteral("NAME");
inline const QString RESPONSE_STATUS = QStringLiteral("RESPONSE_STATUS");
inline const QString STATUS_OK = QStringLiteral("OK");

inline const QString CMD_SetLimits = QStringLiteral("SetLimits");
inline const QString CMD_ProcessCall = QStringLiteral("ProcessCall");
inline const QString CMD_GetResult = QStringLiteral("GetResult");

// Read as booleans; true puts the cost of that kind of charge on the organization.
inline const QString abon_plata_pay_org = QStringLiteral("abon_plata_pay_org");
inline const QString other_plata_pay_org = QStringLiteral("other_plata_pay_org");
inline const QString call_to_sotrud_pay_org = QStringLiteral("call_to_sotrud_pay_org");
inline const QString call_to_partner_pay_org = QStringLiteral("call_to_partner_pay_org");
// One limit in whole roubles, for the calculators that keep a single running sum.
inline const QString limit = QStringLiteral("limit");
// The unit of the separate limits depends on the calculator that reads them: roubles when it
// splits by money; minutes, pieces or megabytes when by volume.
inline const QString limit_Local = QStringLiteral("limit_Local");
inline const QString limit_MG = QStringLiteral("limit_MG");
inline const QString limit_rouming = QStringLiteral("limit_rouming");
inline const QString limit_SMS = QStringLiteral("limit_SMS");
inline const QString limit_Internet = QStringLiteral("limit_Internet");

inline const QString ServicePrep = QStringLiteral("ServicePrep");
inline const QString local_MG_roum = QStringLiteral("local_MG_roum");
inline const QString Duration = QStringLiteral("Duration");
inline const QString Cost = QStringLiteral("Cost");
inline const QString Abonent_IsWorker = QStringLiteral("Abonent_IsWorker");
inline const QString Abonent_IsPartner = QStringLiteral("Abonent_IsPartner");

inline const QString UseTotalPlataFromDetail = QStringLiteral("UseTotalPlataFromDetail");

inline const QString PayReason = QStringLiteral("PayReason");
inline const QString PayWorker = QStringLiteral("PayWorker");
inline const QString PayEmployer = QStringLiteral("PayEmployer");
inline const QString TotalCalculated = QStringLiteral("TotalCalculated");
inline const QString TotalFromDetail = QStringLiteral("TotalFromDetail");

} // namespace Korimo::Classes::CalcPhoneSvod::Constants::CalcLimitsProtocol
