#pragma once

// Writes the calls of a load into the table Detail of a detail database.

#include "core/callrec.h"
#include "storage/detailcatalogue.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Platform {
class TADOConnection;
class TTableAppender;
} // namespace Platform

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Storage {

// One Detail row per call through one prepared insert. Texts are cut to their column's
// width: a phone number in PhoneNum keeps its last characters (the digits that identify a
// phone), every other text its first (so a contract's "К:…" keeps its letter).
class TDetailWriter {
public:
    // The columns of a Detail row in the order they are set.
    static const QStringList &DetailColumns();
    static constexpr int ServerChunkRows = 50000;
    static constexpr int LocalBatchRows = 2048;

    // Detail: the connection of the chosen detail. The rows go to Base's current detail table
    // (Detail of the connection's file in local mode, the detail's table in server mode);
    // without Base to the table Detail. On the server the rows are streamed with copy in
    // chunks of ServerChunkRows: a refused row is then raised at a later Write or at EndFile,
    // which still commits the rows before it; the message names the row by its number among
    // the file's rows. A SQLite table without triggers takes its rows the same way, in batches
    // of LocalBatchRows written on the appender's thread.
    explicit TDetailWriter(Platform::TADOConnection *Detail, const Classes::TBase *Base = nullptr);
    // Commits an open file.
    ~TDetailWriter();
    TDetailWriter(const TDetailWriter &) = delete;
    TDetailWriter &operator=(const TDetailWriter &) = delete;

    // A new load: the column widths are read again at the first record.
    void StartLoad();
    // One transaction per file (a savepoint when the connection is already in one): what
    // arrives between the two is committed by EndFile, also after an error or a stop. A file
    // that wrote rows marks the detail's catalogue row as due in the same commit (see
    // TDetailCatalogue).
    void BeginFile();
    void EndFile();
    bool InFile() const { return FInFile; }
    // The last EndFile could not commit: the rows of that file are not in the table.
    bool FileRolledBack() const { return FFileRolledBack; }

    // Appends one row, opening a file when none is open.
    void Write(const Korimo::Types::TCallRec &r);
    // Reads the widths of Detail and widens a ServicePrep of 10 characters to 30.
    void UpgradeDetailTable();

    // Rows appended during this load.
    qint64 RowsAppended() const { return FRows; }
    // Rows of the open (or last) file that are in the table, in the order they were handed
    // over: after a refused row those before it and those after it that a new statement
    // took; while the file goes on, those known to be written so far (rows still on their way
    // to the database are not counted). 0 when the file was rolled back.
    qint64 RowsKeptInFile() const;
    // Distinct PhoneNum texts (exactly as given) of the records handed to Write in this load.
    int PhonesGiven() const { return int(FPhones.size()); }
    // The statistics of the whole detail, gathered while writing: known (true) when the load
    // began on an empty SQLite detail and every file of it was committed; otherwise they are
    // to be read from the database (TDetailCatalogue::Read).
    bool LoadStatistics(TDetailStatistics &Statistics) const;

    // The text stored for a value in a column of that width (0: no limit).
    static QString Cut(int column, const QString &value, int width);
    // Whether a longer value keeps its last characters: a phone number (digits and the
    // separators " +-()") in PhoneNum.
    static bool KeepsLastCharacters(int column, QStringView value);

private:
    void OpenAppender();
    // Frees an appender, adding the rows it kept to the file's.
    void DropAppender(std::unique_ptr<Platform::TTableAppender> &appender);
    void WriteRow(const Korimo::Types::TCallRec &r);
    // The table as statements write it, and as the column list names it.
    QString Table() const;
    QString TableName() const;

    Platform::TADOConnection *FDetail;
    const Classes::TBase *FBase;
    std::unique_ptr<Platform::TTableAppender> FAppender;
    QVector<int> FWidths;
    bool FWidthsRead = false;
    bool FBackground = false; // the appender writes on its own thread
    bool FInFile = false;
    bool FFileRolledBack = false;
    qint64 FRows = 0;
    qint64 FRowsInFile = 0;
    // Rows kept by the file's appenders already freed.
    qint64 FKeptInFile = 0;
    // Whether the detail was looked at for this load, and whether the counter holds all of it.
    bool FStatisticsChecked = false;
    bool FStatisticsKnown = false;
    // A record was refused or a file rolled back: the counts no longer match the table.
    bool FStatisticsLost = false;
    TDetailStatisticsCounter FStatistics;
    QSet<QString> FPhones;
    QString FLastPhone;
};

} // namespace Korimo::Storage
