#pragma once

#include "core/globals.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/sysutils.h"

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

namespace Korimo::Classes::Common {

// The program settings the common routines read at every call (working calendar, directory
// colours). The applied settings object (core/settings.h) provides them; until one is
// installed the defaults apply.
class ISetupValues {
public:
    virtual ~ISetupValues() = default;
    // WeekDay 1 (Monday) .. 7 (Sunday).
    virtual bool WorkDay(int weekDay) const = 0;
    // Hour 0..23: the hour from HH:00 to HH+1:00.
    virtual bool WorkHour(int hour) const = 0;
    // 'S' employees, 'P' partners, 'K' known numbers, anything else all other numbers.
    virtual QColor DirectoryColor(QChar phoneType) const = 0;
};

// Shared helpers; never instantiated.
class CommonMethods {
public:
    CommonMethods() = delete;

    // ---- Amounts -------------------------------------------------------------------------
    // "," or "." as decimal separator, blanks and no-break spaces ignored, optional sign;
    // more than four decimals round half to even. Rtl::EConvertError when no number.
    static Rtl::Currency MyStrToCurr(const QString &str);
    // The default for empty text and whenever MyStrToCurr fails.
    static Rtl::Currency MyStrToCurrDef(const QString &str, Rtl::Currency defaultValue);
    static Rtl::Currency MyStrToFloat(const QString &str);
    static Rtl::Currency MyStrToFloatDef(const QString &str, Rtl::Currency defaultValue);
    static void IncCost(Rtl::Currency &V, Rtl::Currency plus);
    static double IntToFloat(int Value);
    // Applies CorrectCostCode / CorrectCostFactor (four-decimal money arithmetic).
    static void CorrectBalanceByConstant(Rtl::Currency &Value);

    // ---- Phone numbers -------------------------------------------------------------------
    // Removes " ", "(", ")", "+", "-"; the input unchanged when the rest is no 64-bit number.
    static QString SpravPhoneNumToSQLPhoneNum(const QString &SpravPhoneNum);
    // The registry key PhoneNum10: the last 10 characters of the cleaned number.
    static QString PhoneNumTo10(const QString &PhoneNum);
    // The directory type of a number, ReestrPhoneType, is in storage/reestrphonetype.h.
    // Excel reading, LoadMatrixFromExcel, is in core/excelmatrix.h; the program-information
    // sheet of written workbooks in forms/excelinfosheet.h; grid-cell texts in forms/gridcells.h;
    // window positions, column widths and control utilities in forms/formmethods.h.

    // ---- Categories ----------------------------------------------------------------------
    static bool IsItCall(const QString &ServicePrep);
    static bool IsItPlata(const QString &ServicePrep);
    static QString ServicePrepToHumanServiceName(const QString &ServicePrep,
                                                 const QString &Service);
    static QString DirectionToStr(const QString &Dir);
    static int CalcRound_After60(int Seconds);
    static int CalcRound_Minutes(int Seconds);

    // ---- Directory names and colours -----------------------------------------------------
    static QString PhoneSpravName(const QString &nn);
    static QColor PhoneSpravColor(const QString &nn);
    // A colour stored as the integer 0x00BBGGRR.
    static QColor IntToColor(int color);

    // Items as SQL string literals joined by ", ".
    static QString QuotedStrings(const QStringList &SL);

    // ---- Dates, weekdays, working calendar -----------------------------------------------
    // "yyyymmddhhnnss" -> date-time; empty text gives 0.
    static Rtl::TDateTime SQLDateTimeToDateTime(const QString &SQLDateTime);
    static int StrDayOfWeekToInt(const QString &S);
    static QString IntToStrDayOfWeek(int D);
    static QString DtToStrDayOfWeek(Rtl::TDateTime DT);
    static QString IntToDayOfWeekFull(int D);
    static QString MonthByNum(int D);
    static QString StrToMonth(const QString &S);
    static QString HoursDiapasonByNum(int H);
    static QString IntToRome(int Value);
    static bool IsWorkWeekDay(int WeekDay);
    static bool IsWorkHour(int Hour);
    static bool IsWorkWeekHour(int WeekDay, int Hour);
    static bool IsItHolyday(Rtl::TDateTime DT);

    // The source of the working calendar and directory colours (not owned; null: defaults).
    static void SetSetupValues(const ISetupValues *values);
    static const ISetupValues &SetupValues();

    // ---- HTML and text -------------------------------------------------------------------
    static QString HtmlToStr(const QString &str, bool TrimAfter);
    static QString RemoveTags(const QString &S);
    static QString Decode_WideHtml(const QString &str);
    // The same written into out (which must not be text's own string), reusing its buffer.
    static void Decode_WideHtml(QStringView text, QString &out);
    static QString UTF8DecodeIfNeed(const QString &str);
    static QString GetStringParam(const QString &Src, const QString &bStr, const QString &eStr);
    static int AnsiLowerPos(const QString &substr, const QString &str);
    static int CharCount(const QString &str, QChar c);
    static QString PrepareOperatorToHtml(const QString &OperName);
    static QString PrepareRegionToHtml(const QString &Region);
    static QString PrepareOperAndRegToHtml(const QString &OperName, const QString &Region);
    static QString ChangeBadLettersInFileName(const QString &FileName, QChar ChangeChar);
    static bool CheckEmail(const QString &email);
    static QString StrToAsterisk(const QString &str, int AstCount);
    // Trims characters up to U+0020 at both ends.
    static QString Trim(const QString &str);

    // ---- Command line and working folder -------------------------------------------------
    // The arguments (without the program) with one leading "-", "/" or "\" removed.
    static QStringList ParseParams(const QStringList &arguments);
    // The value of "WorkDir" when that folder exists, else exeDir; absolute, ending in "/".
    static QString WorkDirFromParams(const QStringList &params, const QString &exeDir);
    // Sets the parameter list and WorkDir; runs when the application object is created.
    static void InitCommandLine(const QStringList &arguments, const QString &exeDir);
    static const QStringList &ParamList();
    // The value of a name=value parameter (name without regard to case), empty when absent.
    static QString ParamValue(const QString &name);

    // ---- Embedded resources (":/<type>/<name>") ------------------------------------------
    // Rtl::EResNotFound when there is no such resource.
    static QByteArray ResourceToBytes(const QString &ResName,
                                      const QString &ResType = QStringLiteral("FILES"));
    // The bytes decoded as Windows-1251.
    static QString ResourceToStr(const QString &ResName,
                                 const QString &ResType = QStringLiteral("FILES"));
    // Writes the bytes to the file, replacing it; the old file stays when writing fails.
    static void SaveResourceToFile(const QString &OutFileName, const QString &ResName,
                                   const QString &ResType = QStringLiteral("FILES"));
    // The bitmap resource (type "BITMAP"), loaded once and cached for the run.
    static QPixmap GetBmpFromResource(const QString &ResName);
    // Local (file) databases unless the settings say [Base] Type=MSSQL.
    static bool IsAccessBase();

    // ---- Process, files, dialogs ---------------------------------------------------------
    // No-ops: an unprivileged process could not raise its priority back.
    static void SetBelowNormalPriority();
    static void SetNormalPriority();
    static qint64 GetTotalPhysMemory();
    // Resident set size in bytes, -1 when it cannot be read.
    static qint64 GetProgramUsedMemory();
    // The temporary folder with a trailing "/".
    static QString GetTempPath();
    // Creates a new, empty, uniquely named temporary file (mode 0600) and returns its path;
    // the caller removes it. Rtl::EFCreateError when it cannot be created.
    static QString GetTempFileName();
    static QString GetDownloadsPath();
    static bool SelectDirectory(const QString &Caption, QString &Directory,
                                QWidget *ParentWnd = nullptr);
    // Pumps events, sleeping 10 ms at a time, until msec passed or the application quits.
    static void wait(unsigned msec);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    static QString NewGuid();
};

} // namespace Korimo::Classes::Common
