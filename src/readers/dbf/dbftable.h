#pragma once

#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

class QFile;

// A dBase III table without memo fields, read field by field. The file is opened for
// reading only and never written.
namespace DbfTable {

enum TDbfFieldType : quint8 {
    dftCharacter = 0,
    dftNumeric = 1,
    dftDate = 2,
    dftLogical = 3,
    dftFloat = 4,
    dftEmpty = 5
};
enum TLogicalType : quint8 { ltTrueFalse = 0, ltYesNo = 1 };
enum TDecimalCharProperty : quint8 { dcpPoint = 0, dcpComma = 1 };
enum TDateFormat : quint8 { dfDDMMYYYY = 0, dfMMDDYYYY = 1, dfYYYYMMDD = 2 };

// One field descriptor; a table keeps them in file order.
struct TDbfField {
    QString dfFieldName;
    TDbfFieldType dfFieldType = dftEmpty;
    quint8 dfFieldLength = 0;
    quint8 dfFieldDecimals = 0;
};

// The value of one field of one record; only the member of VarType carries a value, and
// numeric and float fields both deliver ValueNumeric.
struct TDbfVariant {
    bool IsNull = false;
    TDbfFieldType VarType = dftEmpty;
    double ValueNumeric = 0;
    QString ValueCharacter;
    Rtl::TDateTime ValueDate = 0;
    double ValueFloat = 0;
    bool ValueLogical = false;
};

RTL_EXCEPTION_CLASS(EDbfError, Rtl::Exception)
// A bad path, a file that is no table of this kind, reading a closed table.
RTL_EXCEPTION_CLASS(EDbfInitError, EDbfError)
// A value that does not convert, a record outside the file.
RTL_EXCEPTION_CLASS(EDbfReadError, EDbfError)
// An invalid field descriptor.
RTL_EXCEPTION_CLASS(EDbfModifyError, EDbfError)
RTL_EXCEPTION_CLASS(EDbfTypeError, EDbfError)
RTL_EXCEPTION_CLASS(EDbfSeekError, EDbfError)
RTL_EXCEPTION_CLASS(EDbfFieldError, EDbfError)
RTL_EXCEPTION_CLASS(EDbfNullError, EDbfError)
// The header cannot be read.
RTL_EXCEPTION_CLASS(EDbfFileAccessError, EDbfError)

class TDbfTable {
public:
    // Opens Path when it names an existing file and reads its header; a path that does not
    // exist gives a table without records. Raises EDbfInitError for a path without a folder
    // or a file-name part, and the header's errors (the file is closed again then).
    TDbfTable(const QString &Path, TDecimalCharProperty DecimalCharacter,
              TLogicalType LogicalSymbol, TDateFormat DateFormat);
    ~TDbfTable();
    TDbfTable(const TDbfTable &) = delete;
    TDbfTable &operator=(const TDbfTable &) = delete;

    // True when a descriptor has exactly this name (letter case counts).
    bool IsFieldExists(const QString &FieldName) const;
    // Descriptor FieldNumber, from 1; EDbfFieldError outside 1..FieldsCount.
    TDbfField GetFieldParameters(int FieldNumber) const;

    // Records and fields are numbered from 1. EDbfSeekError, EDbfFieldError for numbers out
    // of range, EDbfInitError "Table closed", EDbfReadError for a record that does not lie
    // wholly inside the file or a value that does not convert.
    TDbfVariant GetField(qint64 RecordNumber, int FieldNumber);
    // A Character field's text; EDbfTypeError for another type.
    QString ReadCharacter(qint64 RecordNumber, int FieldNumber);
    // Any field as text: NULL empty, numbers with the process-wide decimal separator, dates
    // as DD.MM.YYYY, logical values by the table's TLogicalType.
    QString ReadAsString(qint64 RecordNumber, int FieldNumber);

    // The field's bytes as the record holds them, valid until the next read; the checks and
    // errors of GetField's reading, no conversion.
    QByteArrayView FieldView(qint64 RecordNumber, int FieldNumber) {
        return FieldBytes(RecordNumber, FieldNumber);
    }

    quint16 RecordSize() const { return fRecordSize; }
    quint32 RecordsCount() const { return fRecordsCount; }
    Rtl::TDateTime LastUpdated() const { return fLastUpdated; }
    quint8 FieldsCount() const { return fFieldsCount; }
    bool IsCanModify() const { return fIsCanModify; }
    const QString &DbfPath() const { return fDbfPath; }
    quint16 HeaderSize() const { return fDataOffset; }
    bool SkipDeleted() const { return fSkipDeleted; }
    void SetSkipDeleted(bool Value) { fSkipDeleted = Value; }
    QChar DecimalChar() const { return fDecimalChar; }

private:
    void ReadDbfHeader();
    quint8 ValidateDbfField(const TDbfField &Field) const;
    static bool IsValidDbfFieldName(const QString &Name);
    void AppendDbfField(const TDbfField &Field);
    // The bytes of one field, read with their whole record.
    QByteArrayView FieldBytes(qint64 RecordNumber, int FieldNumber);
    void CloseFile();

    quint8 fErrorCode = 0;
    quint8 fDbfID = 3;
    Rtl::TDateTime fLastUpdated = 0;
    quint32 fRecordsCount = 0;
    quint16 fDataOffset = 0;
    quint16 fRecordSize = 0;
    quint8 fFieldsCount = 0;
    std::vector<TDbfField> fFieldsList;
    std::vector<int> fFieldOffsets; // of each field inside its record, the flag byte counted
    bool fIsCanModify = true;
    QString fDbfPath;
    std::unique_ptr<QFile> fFile;
    qint64 fFileSize = 0;
    QChar fDecimalChar;
    TLogicalType fLogicalSymbol = ltTrueFalse;
    TDateFormat fDateFormat = dfDDMMYYYY;
    bool fIsFileClosed = true;
    bool fSkipDeleted = false;

    // Consecutive records of the file, read in one piece: never less than a record, never
    // much more than ReadAhead bytes, whatever the header claims.
    QByteArray fWindow;
    qint64 fWindowStart = -1;
};

} // namespace DbfTable
