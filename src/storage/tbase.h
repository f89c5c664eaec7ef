#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;

namespace Korimo::DataModules::DatBaseConnections {
class TfrmDM;
}

namespace Korimo::Classes {

// Where the databases are and which details are under analysis; builds the FROM expression
// through which every query over the calls reads them. One object for the run.
class TBase {
public:
    // The data module whose connections are set (the global frmDM when null).
    explicit TBase(DataModules::DatBaseConnections::TfrmDM *dm = nullptr);
    ~TBase();
    TBase(const TBase &) = delete;
    TBase &operator=(const TBase &) = delete;

    // Local mode: the folder of the database files, ending in "/". Empty: server mode.
    QString CurrentBaseDir() const { return FCurrentBaseDir; }
    void SetCurrentBaseDir(const QString &dir);
    const QStringList &CurrentDetailNames() const { return FCurrentDetailNames; }

    // Server mode: the connection string of the detail connection ([Base]
    // "MSSQL_ConnectionString").
    void SetServerConnectionString(const QString &connectionString);

    // Points the detail connection at the chosen details (closed; it opens with the next
    // statement). An empty list or an invalid name raises and keeps the previous state.
    void SetConnectionString(const QStringList &DetailNames);
    // The FROM expression over the chosen details: one detail is its call table, several the
    // union of their call tables with the detail's number TableNN from 1.
    QString OneOrManyDetailTablesForSelect() const;
    QString CurrentDetailsCaption() const;
    QString CurrentDetailsHint() const;
    // The call table of chosen detail number Index (from 0) alone, as statements on the
    // registry connection name it; empty when it cannot be named there (more details chosen
    // than can be attached).
    QString DetailTableOnReestr(int Index) const;

    // WorkDir + "Base/": the base folder of local mode.
    static QString DefaultBaseDir();
    // The file of a detail and of the registry in a base folder.
    static QString DetailFileName(const QString &baseDir, const QString &detailName);
    static QString ReestrFileName(const QString &baseDir);
    static QString DetailFileExt() { return QStringLiteral(".sqlite"); }
    // A name is usable as a file name and identifier: not empty, no path separator, no
    // control character, no leading or trailing blank, not "." or "..".
    static bool IsValidDetailName(const QString &name);
    // Raises TxException naming the detail when the name is not valid.
    static void CheckDetailName(const QString &name);
    // Server mode: a detail is the table named by it, which the server holds only when the
    // name's UTF-8 fits its identifiers (a longer one would be cut to another detail's name).
    static constexpr int MaxServerNameBytes = 63;
    static bool IsValidServerDetailName(const QString &name);
    static void CheckServerDetailName(const QString &name);
    // The call table of a server detail as statements write it: the quoted name.
    static QString DetailTable(const QString &detailName);
    // The call table of the first chosen detail on the detail connection: "Detail" in local
    // mode, the detail's table in server mode; empty when none is chosen.
    QString CurrentDetailTable() const;
    // The base folders of the attached documents, ending in "/": "Documents/Phones/" and
    // "Documents/TabelNums/" under the base folder, or under WorkDir in server mode (which has
    // no base folder).
    QString DocumentsDir() const;
    QString PhoneDocumentsDir() const { return DocumentsDir() + QStringLiteral("Phones/"); }
    QString TabelNumDocumentsDir() const { return DocumentsDir() + QStringLiteral("TabelNums/"); }
    // More chosen details than this are read through one temporary union database.
    static constexpr int MaxAttachedDetails = 10;

private:
    DataModules::DatBaseConnections::TfrmDM *DM() const;
    std::unique_ptr<QTemporaryFile> BuildUnion(const QStringList &names) const;

    DataModules::DatBaseConnections::TfrmDM *FDM;
    QString FCurrentBaseDir;
    QString FServerConnectionString;
    QStringList FCurrentDetailNames;
    std::unique_ptr<QTemporaryFile> FUnionFile;
};

} // namespace Korimo::Classes
