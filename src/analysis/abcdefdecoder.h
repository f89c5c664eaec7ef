#pragma once

#include "platform/rtl/currency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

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
// UseCache: GetOperator keeps its answer per range of the plan (never per number).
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

    // Names and icons may be changed in place by the holder (the answers kept are dropped).
    TOperators &Operators() {
        FAnswers.clear();
        return FOperators;
    }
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
    // The range of a domestic number of ten digits; none for any other text.
    const TCodeRecord *RangeOfTenDigits(const QString &Number) const;
    // GetOperator's answer for a number of the range (Mobile: it begins with 9), kept per
    // range when the decoder keeps answers.
    TOperatorRegionIcon AnswerOf(const TCodeRecord &Rec, bool Mobile);

    TOperators FOperators;
    QStringList FReg_Oblast;
    QStringList FReg_Rayons;
    QStringList FReg_Towns;
    QVector<TCodeRecord> FCodes;
    // Ranges sorted by first number and not overlapping: searched by halving.
    bool FSorted = false;
    bool FUseCache = false;
    // GetOperator's answers by range and kind (index * 2 + mobile): as many as the plan has
    // ranges at most, however many numbers are asked.
    QHash<qsizetype, TOperatorRegionIcon> FAnswers;
};

} // namespace Korimo::Classes::AbcDefDecoder
