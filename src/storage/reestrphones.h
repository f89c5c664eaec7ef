#pragma once

// The phone directories of reestr_Phones as the directory windows read and change them: one
// statement per change with bound values, and the replacement of a whole directory by an
// import inside one transaction.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace Platform {
class TADOConnection;
class TADOQuery;
} // namespace Platform

namespace Korimo::Storage {

// One row of a directory grid: the number and two texts (name and department or comment).
struct TDirectoryRow {
    QString PhoneNum;
    QString Alias;
    QString Third;
};

// The directory a key already belongs to.
struct TKnownPhone {
    QString PhoneType;
    QString Alias;
};

// The 24 employee columns after PhoneNum10 and PhoneNum, in the order of the workbook.
QStringList EmployeeWorkbookColumns();
// The twelve limit columns, in the order of the workbook.
QStringList LimitColumns();
// The four who-pays columns.
QStringList PayOrgColumns();

class TReestrPhones {
public:
    explicit TReestrPhones(Platform::TADOConnection *connection);

    // Number, name and department (employees) of a directory, ordered by PhoneNum10.
    QList<TDirectoryRow> EmployeeRows() const;
    // Number, name and comment of a simple directory, ordered by PhoneNum10.
    QList<TDirectoryRow> SimpleRows(const QString &phoneType) const;
    // The row of an employee phone (client cursor; Eof when there is none).
    std::unique_ptr<Platform::TADOQuery> EmployeeCard(const QString &phoneNum) const;
    // The directory and alias of the first row with that key, none when the key is free.
    std::optional<TKnownPhone> FindKey(const QString &phoneNum10) const;
    // Every distinct non-blank text of a column over the whole table (Posit, SvodComment).
    QStringList DistinctValues(const QString &column) const;
    // Number -> department of the employees.
    QList<TDirectoryRow> EmployeeDepartments() const;

    // A new row of a directory; a number longer than PhoneNum holds, or a key taken, raises
    // (the latter as a duplicate key).
    void Insert(const QString &phoneNum10, const QString &phoneNum, const QString &phoneType);
    // A text column of the row of a number; only the directory's own columns are accepted.
    void SetText(const QString &column, const QString &value, const QString &phoneNum);
    // A new number with its key; a number taken raises a duplicate key.
    void SetNumber(const QString &newPhoneNum, const QString &oldPhoneNum);
    // A limit column; none stores NULL.
    void SetLimit(const QString &column, std::optional<int> value, const QString &phoneNum);
    void Delete(const QString &phoneNum);

    // The employee rows of the workbook export, each with the 24 columns of
    // EmployeeWorkbookColumns after PhoneNum (NULL as an invalid value), ordered by PhoneNum10.
    QList<QVariantList> EmployeeExportRows() const;

    // Import: begins the transaction and deletes the directory's rows.
    void BeginReplace(const QString &phoneType);
    // Appends a row: the key, number, directory and the given columns with their values.
    void Append(const QString &phoneNum10, const QString &phoneNum, const QString &phoneType,
                const QStringList &columns, const QVariantList &values);
    void CommitReplace();
    void RollbackReplace();

    // Width of PhoneNum.
    static constexpr int PhoneNumWidth = 50;

private:
    Platform::TADOConnection *FConnection;
};

} // namespace Korimo::Storage
