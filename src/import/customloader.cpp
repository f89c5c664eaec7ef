/*
 * Keeps the state that readers share and passes their records to the caller's receiver. A reader's
 * constructor fills the information texts; the processing flag and the receiver are stored later
 * through SetInitProperies, and GetProcessing and LoadCallBack raise until that has happened. One
 * record member is refilled for each charge, so its contents last only until the next one. The
 * static helpers need no such set-up: they read a file into lines, compute progress and show error
 * boxes.
 */
#include "import/customloader.h"

#include "core/txexception.h"
#include "import/textlines.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

namespace Korimo::Loaders {

using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::TCallRec;

// An empty text differs from this marker, so a reader may set one and its getter returns it
// instead of raising.
const QString TCustomLoader::UnsetMarker = QStringLiteral("{02E1FF9F-096C-42C9-92DF-B8938E5F4A26}");

namespace {

// Each getter passes its own guid, so the exception tells which text was missing.
QString Checked(const QString &value, const char *guid, const char *message) {
    if (value == TCustomLoader::UnsetMarker)
        throw TxException(QString::fromUtf8(message), {QString::fromLatin1(guid)});
    return value;
}

} // namespace

TCustomLoader::TCustomLoader()
    : FcLoaderName(UnsetMarker), FReleaseDate(UnsetMarker), FLoaderRemarks(UnsetMarker),
      FFileExt(UnsetMarker), FFileExtFilter(UnsetMarker) {
    // A reference, so the assignments change the shared settings and outlast this reader.
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
}

TCustomLoader::~TCustomLoader() = default;

void TCustomLoader::SetLoaderInfo(const QString &Name, const QString &ReleaseDate,
                                  const QString &Remarks, const QString &FileExt,
                                  const QString &FileExtFilter) {
    FcLoaderName = Name;
    FReleaseDate = ReleaseDate;
    FLoaderRemarks = Remarks;
    FFileExt = FileExt;
    FFileExtFilter = FileExtFilter;
}

QString TCustomLoader::GetLoaderName() const {
    return Checked(FcLoaderName, "{672E87C4-73F0-4FF4-8D18-7893818A37AB}",
                   "Потомок не установил cLoaderName");
}

QString TCustomLoader::GetReleaseDate() const {
    return Checked(FReleaseDate, "{AB99956B-28A0-435B-AFDE-A617CC39CCE7}",
                   "Потомок не установил ReleaseDate");
}

QString TCustomLoader::GetLoaderRemarks() const {
    return Checked(FLoaderRemarks, "{5C450112-B9D9-4D2D-A3DB-FAE935E53A5B}",
                   "Потомок не установил LoaderRemarks");
}

QString TCustomLoader::GetFileExt() const {
    return Checked(FFileExt, "{8898DAC6-FDDA-4A79-A5C9-EF091361AC84}",
                   "Потомок не установил FileExt");
}

QString TCustomLoader::GetFileExtFilter() const {
    return Checked(FFileExtFilter, "{A3E98F73-BECE-43F8-955E-6239C9B980E9}",
                   "Потомок не установил FileExtFilter");
}

void TCustomLoader::SetInitProperies(const bool *Processing,
                                     Korimo::Types::TLoadCallBack LoadCallBack) {
    // Only the address is kept, so a change the caller makes to the flag during a load is seen by
    // the next IsProcessing.
    FProcessing = Processing;
    FLoadCallBack = std::move(LoadCallBack);
}

const bool *TCustomLoader::GetProcessing() const {
    // IsProcessing dereferences the result without a test of its own, so null has to be stopped
    // here.
    if (!FProcessing)
        throw TxException(QStringLiteral("Не установлен флаг Processing"),
                          {QStringLiteral("{D701032A-5F3B-4420-8852-6EC9EB174141}")});
    return FProcessing;
}

void TCustomLoader::SetLoadPercent(int Value) {
    FLoadPercent = Value < 0 ? 0 : (Value > 100 ? 100 : Value);
}

void TCustomLoader::LoadCallBack(const TCallRec *CallRec, int LoadPercent) {
    // Tested before the percentage is stored, so a call that raises leaves FLoadPercent as it was.
    if (!FLoadCallBack)
        throw TxException(QStringLiteral("Не установлен загрузчик вызовов"),
                          {QStringLiteral("{828268B7-14EC-4902-AE41-508845E6036A}")});
    // Stored before the receiver runs, so a receiver that asks LoadPercent() gets the present
    // value: for 101 it reads 100 there but is handed 101.
    SetLoadPercent(LoadPercent);
    FLoadCallBack(CallRec, LoadPercent);
}

void TCustomLoader::LoadPlataRecord(const QString &PhoneNum, const QString &ServicePrep,
                                    const QString &Service, Rtl::Currency Cost, int LoadPercent) {
    // Such a row reports no progress either, because the receiver is not called at all.
    if (PhoneNum.isEmpty())
        return;
    // Charge after charge: the texts set again keep their room, the number is copied into it.
    using Korimo::Types::TCallRec;
    // The fields named here are exactly the texts set below; one added to this list needs its own
    // SetText, or text of an earlier charge could remain.
    FCallRec.ClearBut<&TCallRec::PhoneNum, &TCallRec::ServicePrep, &TCallRec::Service>();
    Korimo::Types::SetText(FCallRec.PhoneNum, QStringView(PhoneNum));
    Korimo::Types::SetText(FCallRec.ServicePrep, ServicePrep);
    Korimo::Types::SetText(FCallRec.Service, Service);
    FCallRec.Cost = Cost;
    LoadCallBack(&FCallRec, LoadPercent);
}

void TCustomLoader::LoadLinesFromFileOrZip(const QString &FileName, QStringList &Lines) {
    TTextLines text;
    text.LoadFromFile(FileName, true);
    // Assigned only after the reading, so Lines keeps its old content when LoadFromFile throws.
    Lines = text.ToStringList();
}

QString TCustomLoader::LoadErrorText(const QString &FileName, int Line) {
    return QStringLiteral("Ошибка во время загрузки файла \"") + FileName +
           QStringLiteral("\", строка ") + QString::number(Line) + QStringLiteral(":\r\n");
}

void TCustomLoader::ShowLoadError(const QString &FileName, int Line, const std::exception &e) {
    // Heading and message are joined before ShowError cuts them, so BoxTextLimit covers both
    // together.
    ShowError(LoadErrorText(FileName, Line) + Rtl::ExceptionMessage(e), QStringLiteral("Ошибка"));
}

QString TCustomLoader::BoxText(const QString &Text) {
    return Rtl::OutsideText(Text, BoxTextLimit);
}

void TCustomLoader::ShowError(const QString &Text, const QString &Caption) {
    Platform::Dialogs::Error(BoxText(Text), Caption);
}

int TCustomLoader::LinePercent(qint64 Index, qint64 Count) {
    // Avoids a division by zero and gives the same 1 as the first line of a long file.
    if (Count <= 0)
        return 1;
    // Multiplied before the integer division, which would otherwise give 0 for every Index below
    // Count. Index 50 of 200 gives 5000 / 200 + 1 = 26 and Index 199 gives 100; Index equal to
    // Count gives 101, which only SetLoadPercent clamps.
    return int(Index * 100 / Count) + 1;
}

} // namespace Korimo::Loaders
