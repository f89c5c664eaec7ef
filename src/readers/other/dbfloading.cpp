#include "readers/other/dbfloading.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/codepagetranslation.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace Korimo::Loaders::Other::DbfLoading {

using Korimo::Classes::Common::CommonMethods;

std::unique_ptr<DbfTable::TDbfTable> OpenTable(const QString &FileName,
                                               DbfTable::TDecimalCharProperty DecimalCharacter) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    if (!QFileInfo(FileName).isFile()) {
        QFile file(FileName);
        const QString why =
            file.open(QIODevice::ReadOnly) ? QStringLiteral("Not a file") : file.errorString();
        throw Rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, why));
    }
    return std::make_unique<DbfTable::TDbfTable>(FileName, DecimalCharacter, DbfTable::ltTrueFalse,
                                                 DbfTable::dfYYYYMMDD);
}

quint32 DurationInRange(qint64 Seconds, const QString &Text, const QString &Guid) {
    if (Seconds < 0 || Seconds > qint64(std::numeric_limits<quint32>::max()))
        throw Korimo::Classes::Exceptions::TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {Guid});
    return quint32(Seconds);
}

QString PlainField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber) {
    return CommonMethods::Trim(Table.ReadAsString(RecordNumber, FieldNumber));
}

QString FromDos(const QString &Text) {
    return TranslateCodePage(QStringView(Text), 1, 0);
}

QString CyrillicField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber) {
    return FromDos(PlainField(Table, RecordNumber, FieldNumber));
}

int RecordPercent(qint64 RecordNumber, qint64 Count) {
    return Count <= 0 ? 0 : int(RecordNumber * 100 / Count);
}

} // namespace Korimo::Loaders::Other::DbfLoading
