#pragma once

#include "core/callrec.h"
#include "import/iloader.h"
#include "import/loadcallback.h"
#include "platform/rtl/currency.h"

#include <QString>
#include <QStringList>

#include <exception>

namespace Korimo::Loaders {

// The base of every reader class TLoader: the information texts, the one reusable record,
// the processing flag and the receiver. A reader's constructor sets its texts through
// SetLoaderInfo and implements LoadDetail.
class TCustomLoader : public ILoader {
public:
    // Marks an information text that the reader has not set.
    static const QString UnsetMarker;

    // Sets the process-wide date, time and decimal separators to ".", ":" and ".".
    TCustomLoader();
    ~TCustomLoader() override;
    TCustomLoader(const TCustomLoader &) = delete;
    TCustomLoader &operator=(const TCustomLoader &) = delete;

    void SetLoaderInfo(const QString &Name, const QString &ReleaseDate, const QString &Remarks,
                       const QString &FileExt, const QString &FileExtFilter);

    // Each raises TxException while its text is unset.
    QString GetLoaderName() const override;
    QString GetReleaseDate() const override;
    QString GetLoaderRemarks() const override;
    QString GetFileExt() const override;
    QString GetFileExtFilter() const override;

    void SetInitProperies(const bool *Processing,
                          Korimo::Types::TLoadCallBack LoadCallBack) override;

    void SetClientTables(Korimo::Types::IClientTables *Tables) override { FClientTables = Tables; }
    // The client tables the load handed over; null when it handed none.
    Korimo::Types::IClientTables *ClientTables() const { return FClientTables; }

    // The stored flag; raises TxException when none is stored.
    const bool *GetProcessing() const;

    int LoadPercent() const { return FLoadPercent; }
    // Stores Value clamped to 0..100.
    void SetLoadPercent(int Value);

    // Hands CallRec (may be null) and LoadPercent, unclamped, to the receiver; raises
    // TxException when no receiver is stored.
    void LoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent);
    // Delivers a charge: nothing when PhoneNum is empty, else a cleared record with only
    // these four fields set.
    void LoadPlataRecord(const QString &PhoneNum, const QString &ServicePrep,
                         const QString &Service, Rtl::Currency Cost, int LoadPercent);

    // Replaces Lines by the lines of the file, or of entry 0 of the archive when the file's
    // extension is ".zip" (any letter case). A byte-order mark selects the encoding, else
    // Windows-1251.
    static void LoadLinesFromFileOrZip(const QString &FileName, QStringList &Lines);

    // "Ошибка во время загрузки файла \"<FileName>\", строка <Line>:\r\n"
    static QString LoadErrorText(const QString &FileName, int Line);
    // The per-file error box (error icon, OK): LoadErrorText followed by the message of e,
    // shown by ShowError.
    static void ShowLoadError(const QString &FileName, int Line, const std::exception &e);
    // Characters of a reader's box text: a longer text (a field of the file pasted into a
    // message) is cut to them, so that a box stays quick to show whatever the file holds.
    static constexpr qsizetype BoxTextLimit = 4000;
    static QString BoxText(const QString &Text);
    // A reader's error box (error icon, OK) with its text cut to BoxTextLimit.
    static void ShowError(const QString &Text, const QString &Caption);

    // The percentage of line readers: whole part of Index / Count * 100, plus 1.
    static int LinePercent(qint64 Index, qint64 Count);

protected:
    Korimo::Types::TCallRec &CallRec() { return FCallRec; }
    // True while the caller's processing flag allows the load to go on.
    bool IsProcessing() const { return *GetProcessing(); }

    QString FcLoaderName;
    QString FReleaseDate;
    QString FLoaderRemarks;
    QString FFileExt;
    QString FFileExtFilter;
    Korimo::Types::TCallRec FCallRec;
    const bool *FProcessing = nullptr;
    Korimo::Types::TLoadCallBack FLoadCallBack;
    int FLoadPercent = 0;
    Korimo::Types::IClientTables *FClientTables = nullptr;
};

} // namespace Korimo::Loaders
