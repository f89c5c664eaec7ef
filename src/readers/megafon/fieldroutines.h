#pragma once

#include "platform/rtl/currency.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The field routines of the Megafon readers, one function per form; each reader calls the
// forms its layout needs. Failures raise TxException (or the conversion error of a text that
// must be an integer), which the reader reports with the line.
namespace Korimo::Loaders::Megafon::FieldRoutines {

// ---- Call date and time: the 14-digit text yyyymmddhhnnss ------------------------------
// dd.mm.yy hh:nn:ss (17 characters, the year taken as 20yy) or dd.mm.yyyy hh:nn:ss (19).
QString ParseCallDateTimeTwoYear(const QString &Text);
// The same written into Out, in the room it holds when the picked characters are digits.
void ParseCallDateTimeTwoYear(QStringView Text, QString &Out);
// The same of Date, a blank and Time.
void ParseCallDateTimeTwoYear(QStringView Date, QStringView Time, QString &Out);
// dd.mm.yy hh:nn:ss only.
QString ParseCallDateTimeShort(const QString &Text);

// ---- Duration in seconds ----------------------------------------------------------------
// "&nbsp;" 0; h:mm:ss or hh:mm:ss; else the first mm:ss; else a time of day h[:m[:s]]
// ("60" minutes first becoming one hour, "m:s" read as minutes and seconds).
quint32 ParseDuration(const QString &Text);
// The same of a view: "m:ss" and "mm:ss" of ASCII digits read in place, any other text
// through ParseDuration.
quint32 ParseDurationView(QStringView Text);

// ---- Usage category: "CALL", "SMS" or "INTERNET" ----------------------------------------
QString ServiceToServicePrepA(const QString &Service);
QString ServiceToServicePrepB(const QString &Service);
// The number text wins over the service text.
QString ServiceToServicePrepFederal(const QString &Number, const QString &Service);
// False where the number cannot change the category: it holds none of the letters that lower
// to the first letters of its words.
bool FederalNumberMayDecide(QStringView Number);

// ---- Zone: "LOCAL", "MG" or "ROUM" ------------------------------------------------------
QString ServiceToZonePlain(const QString &Service);
// A non-empty zone column makes the call roaming.
QString ServiceToZoneRoaming(const QString &Service, const QString &Zone);
// A local call of a roaming block is roaming.
QString ServiceToZoneRoamingFlag(const QString &Service, bool Roaming);

// ---- Direction: "I" or "O" --------------------------------------------------------------
// Starting with "исход", "исх." or "на " (any case).
QString ServiceToDirectionPrefix(const QString &Service);
// The same after the HTML entities are replaced.
QString ServiceToDirectionEntityPrefix(const QString &Service);
// Containing "исход" in any case.
QString ServiceToDirectionAnywhere(const QString &Service);

// ---- Quantity with its unit word: pieces, seconds or bytes ------------------------------
quint32 ParseQuantityMinutes(const QString &Text);
quint32 ParseQuantityMixed(const QString &Text);
quint32 ParseQuantityKilobytes(const QString &Text);

// ---- Helpers of the Megafon readers ----------------------------------------------------
// What a call row takes from its service cell alone: the cell, its text (HtmlText) and that
// text's direction (ServiceToDirectionPrefix), category (ServiceToServicePrepA) and zone
// (ServiceToZonePlain). Rows mostly repeat a few services, so a reader keeps these.
struct TServiceCell {
    QString Cell, Service, Direction, ServicePrep, Zone;
};
TServiceCell ServiceCellA(QStringView Cell, bool TrimAfter);
// CommonMethods::HtmlToStr, without its work for a text that holds no entity.
QString HtmlText(const QString &Text, bool TrimAfter);
// HtmlText of a cell written into Field, in the room it holds when the cell holds no entity.
void SetHtmlText(QString &Field, QStringView Cell, bool TrimAfter);
// The 64-bit integer of a text as a Duration; a value outside 0 .. 4294967295 raises the
// duration error naming the text.
quint32 IntegerDuration(const QString &Text);
// The same, up to nine ASCII digits read in place.
quint32 IntegerDuration(QStringView Text);
// The integer part of Amount * Factor as a Duration; outside the range, the duration error
// naming Text (a product beyond the money range raises the money overflow).
quint32 ScaledDuration(Rtl::Currency Amount, qint64 Factor, const QString &Text);
// The same naming a view, made a text only for the error.
quint32 ScaledDurationView(Rtl::Currency Amount, qint64 Factor, QStringView Text);

} // namespace Korimo::Loaders::Megafon::FieldRoutines
