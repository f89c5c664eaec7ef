#pragma once

// The statistics of details and their catalogue rows (reestr_DetInfo).

#include <QString>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

// What the statistics found in the chosen details.
struct TDetailStatistics {
    int PhonesCount = 0;
    int CallsCount = 0;
    // 14-digit texts of the first and the last call (the fallbacks when none is dated).
    QString FirstCall;
    QString LastCall;
    // yyyymmdd: the first 8 characters of the two above.
    QString PeriodBegin;
    QString PeriodEnd;
    // The first and last day of the dated calls; empty when there is none.
    QString FirstDay;
    QString LastDay;
};

// The statistics of rows as they are written into an empty SQLite detail, with the comparisons
// Read makes there: phones distinct without regard to case, calls whose ServicePrep is not
// like '%_plata', the least and greatest non-empty date text (case ignored, the first of equals
// kept) and the least and greatest of their first eight characters (bytewise).
class TDetailStatisticsCounter {
public:
    void Clear();
    // One stored row: the texts exactly as they went into the table (the phones are counted
    // by the caller, through PhoneKey).
    void Add(const QString &CallDateTime, const QString &ServicePrep);
    qint64 Rows() const { return FRows; }
    // The statistics Read would give over the rows added, of PhonesCount distinct phones.
    TDetailStatistics Result(int PhonesCount) const;
    // Stored phone texts with the same key are one phone to Read.
    static QString PhoneKey(const QString &StoredPhoneNum);

private:
    // The dates of a text that is not its own folded key (or the first of all).
    void AddDate(const QString &CallDateTime);
    qint64 FRows = 0;
    qint64 FCalls = 0;
    bool FDated = false;
    QString FFirstCall, FLastCall, FFirstDay, FLastDay;
    QString FFirstCallKey, FLastCallKey; // the calls with their case folded
    QString FLastServicePrep;
    bool FLastServiceIsPlata = false;
};

// The catalogue lives in the registry, the calls in each detail's own file, so the two
// cannot be committed together. A load therefore marks the detail file "catalogue due" in
// the commit of its rows (TDetailWriter), and the mark is cleared only after the catalogue
// row is written; a detail left marked (or holding calls without a row) is repaired from its
// own data when the catalogue is listed.
class TDetailCatalogue {
public:
    TDetailCatalogue() = delete;

    // Counts over the FROM expression on the detail connection; a failing union of several
    // details is explained.
    static TDetailStatistics Read(Platform::TADOConnection *Detail, const QString &From);
    // The statistics from the aggregates Read selects (the least and greatest date text and
    // their first eight characters, empty when there is none).
    static TDetailStatistics FromAggregates(int PhonesCount, int CallsCount, const QString &MinCall,
                                            const QString &MaxCall, const QString &MinDay,
                                            const QString &MaxDay);
    // Inserts or updates the catalogue row of one detail (names compared without regard to
    // case); then clears the due mark of Detail, the connection whose main database is that
    // detail (none: the mark stays).
    static void Write(Platform::TADOConnection *Reestr, Platform::TADOConnection *Detail,
                      const QString &DetName, const TDetailStatistics &Stat);

    // The due mark of the main database of a SQLite detail connection (server details have
    // none). MarkDue belongs in the transaction that writes the rows.
    static void MarkDue(Platform::TADOConnection *Detail);
    static bool IsDue(Platform::TADOConnection *Detail);
    static void ClearDue(Platform::TADOConnection *Detail);

    // Brings the catalogue row of the detail file FileName up to date from the file's own
    // data when the file is marked due, or holds calls but has no row; a file without the
    // table Detail is left alone. As after a load, a detail without phones gets no row.
    // True when it was repaired; a file that cannot be read is left as it is (false).
    static bool Repair(Platform::TADOConnection *Reestr, const QString &FileName,
                       const QString &DetName);
};

} // namespace Korimo::Storage
