#pragma once

#include "platform/rtl/currency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace Korimo::Classes::AbcDefDecoder {

struct TOperator {
    QString OperName; // display name of the operator
    QString Icon;     // icon name; empty as loaded
};

// One range of the plan; indexes are 1-based, 0 = none.
struct TCodeRecord {
    quint64 aCodeBegin = 0;
    quint64 aCodeEnd = 0; // inclusive
    quint16 aOperatorIdx = 0;
    quint16 aReg_OblastIdx = 0;
    quint16 aReg_RayonIdx = 0;
    quint16 aReg_TownIdx = 0;
};

struct TOperatorRegion {
    TOperator OperInfo;
    QString Reg_Oblast;
    QString Reg_Rayon;
    QString Reg_Town;
};

struct TOperatorRegionIcon {
    bool IsServiceOrShort = false;
    QString OperName;
    QString Region;
    QString icon;
};

using TOperators = QVector<TOperator>;

// Names the operator and region of a number from the numbering plan: operators, regions,
// districts, towns and the sorted ranges of a Windows-1251 text.
class TAbcDefDecoder {
public:
    // Loads the embedded plan (resource "PHONE_CODES", a zip with the plan text).
    explicit TAbcDefDecoder(bool UseCache);
    // Loads a plan text (Windows-1251 bytes) given by the caller.
    TAbcDefDecoder(bool UseCache, const QByteArray &PlanText);
    // Loads a plan file: a zip whose first entry is the plan text, or the text itself.
    static std::unique_ptr<TAbcDefDecoder> CreateFromFile(bool UseCache, const QString &FileName);
    ~TAbcDefDecoder();

    TAbcDefDecoder(const TAbcDefDecoder &) = delete;
    TAbcDefDecoder &operator=(const TAbcDefDecoder &) = delete;

    // Names and icons may be changed in place by the holder.
    TOperators &Operators() { return FOperators; }
    const TOperators &Operators() const { return FOperators; }

    bool GetRegionOperatorByPhoneNum(const QString &PhoneNum, TOperatorRegion &OperatorRegion);

    // Consults the decoder of the run (SetRunDecoder); without one no number is found.
    static TOperatorRegionIcon GetOperator(const QString &OryPhoneNum, const QString &ServicePrep,
                                           Rtl::Currency CallCost);

    // The one decoder of the run; a decoder being destroyed unregisters itself.
    static void SetRunDecoder(TAbcDefDecoder *Decoder);
    static TAbcDefDecoder *RunDecoder();

    // What was loaded (for the holder and tests).
    const QStringList &RegOblast() const { return FReg_Oblast; }
    const QStringList &RegRayons() const { return FReg_Rayons; }
    const QStringList &RegTowns() const { return FReg_Towns; }
    const QVector<TCodeRecord> &Codes() const { return FCodes; }

    static QString ErrorCaption();
    static QString ErrorText(int LineNo);

private:
    // Fills the lines of the plan; false when they cannot be read.
    using TLinesSource = std::function<bool(QStringList &Lines)>;
    TAbcDefDecoder(bool UseCache, const TLinesSource &Source);

    static bool LoadZippedResourceLines(const QString &ResName, QStringList &Lines);
    void LoadPhoneCodes(const TLinesSource &Source);
    TOperatorRegion FillOperatorRegion(const TCodeRecord &Rec) const;
    static QString NameByIndex(const QStringList &List, quint16 Idx);
    const TCodeRecord *FindRange(quint64 Number) const;

    TOperators FOperators;
    QStringList FReg_Oblast;
    QStringList FReg_Rayons;
    QStringList FReg_Towns;
    QVector<TCodeRecord> FCodes;
    // Ranges sorted by first number and not overlapping: searched by halving.
    bool FSorted = false;
    bool FUseCache = false;
    // Key: the last ten characters of a number, lower-cased; nullopt: not found.
    QHash<QString, std::optional<TOperatorRegion>> FCache;
};

} // namespace Korimo::Classes::AbcDefDecoder
