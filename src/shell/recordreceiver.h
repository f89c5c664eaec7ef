#pragma once

// The record receiver of a load: the counts, the cost and the progress on the load window's
// labels and bar; the rows go to the detail through the storage's detail writer.

#include "core/callrec.h"
#include "platform/rtl/currency.h"
#include "storage/detailcatalogue.h"
#include "storage/detailwriter.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

namespace Platform {
class TADOConnection;
} // namespace Platform

namespace Korimo::Forms::LoadDetails {

// The controls the receiver keeps up to date; any may be null.
struct TReceiverView {
    QProgressBar *pbLoadProgress = nullptr;
    QLabel *lblProgressPercent = nullptr;
    QLabel *lblCurrentPhone = nullptr;
    QLabel *lblCallsCount = nullptr;
    QLabel *lblTotalCost = nullptr;
};

class TRecordReceiver {
public:
    // The columns of a Detail row in the order they are set.
    static const QStringList &DetailColumns() { return Storage::TDetailWriter::DetailColumns(); }

    // Detail: the connection of the chosen detail; the rows go to Base's current detail
    // table (without Base to the table Detail).
    explicit TRecordReceiver(Platform::TADOConnection *Detail,
                             const Korimo::Classes::TBase *Base = nullptr);
    ~TRecordReceiver();
    TRecordReceiver(const TRecordReceiver &) = delete;
    TRecordReceiver &operator=(const TRecordReceiver &) = delete;

    void SetView(const TReceiverView &view) { FView = view; }
    // Pending window messages; tests and the benchmark may replace it.
    std::function<void()> ProcessMessages;
    // The steady clock (milliseconds) of the label delays; empty: the receiver's own.
    std::function<qint64()> Clock;

    // A new load: counters cleared, the column widths read again at the first record.
    void StartLoad();
    // One transaction per file (see TDetailWriter). The counters hold the stored rows only:
    // a file whose rows could not be committed takes its calls and cost back out of them,
    // and so do rows the database refused (and those it dropped with them); the counters
    // then show at once.
    void BeginFile();
    void EndFile();
    bool InFile() const { return FWriter.InFile(); }
    // Records (calls and charges) the reader handed over since the file began.
    qint64 RecordsInFile() const { return FRecordsInFile; }

    // The reader's receiver (TLoadCallBack).
    void OnLoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent);
    // Reads the widths of Detail and widens a ServicePrep of 10 characters to 30.
    void UpgradeDetailTable() { FWriter.UpgradeDetailTable(); }

    int TotalCallsCount() const { return FTotalCallsCount; }
    Rtl::Currency TotalCost() const { return FTotalCost; }
    int LoadedPhonesCount() const { return FWriter.PhonesGiven(); }
    const QString &LastCurrentPhoneCaption() const;
    int ProgressPosition() const { return FPosition; }
    // Rows appended during this load.
    qint64 RowsAppended() const { return FWriter.RowsAppended(); }
    // The detail's statistics gathered while writing (see TDetailWriter::LoadStatistics).
    bool LoadStatistics(Storage::TDetailStatistics &Statistics) const {
        return FWriter.LoadStatistics(Statistics);
    }

    // Shows the counters at once ("%.0n"), past the label delays.
    void ShowFinalValues();
    static QString CountText(qint64 value);
    static QString CostText(Rtl::Currency value);

private:
    void SetPosition(int percent);
    // What the file's rows not yet known to be stored added to the counters.
    struct TPendingRow {
        qint64 Cost; // raw money
        bool Call;
    };
    void Pend(bool call, Rtl::Currency cost);
    // Takes the rows the writer did not keep back out of the counters.
    void Reconcile();
    // The clock is read once every FClockStride records, a stride kept near a millisecond
    // (FUntilClock counts down to it); reads it (FNowMs is then current) and returns true.
    bool ReadClock();
    void Pump();
    void ShowLabels();

    Storage::TDetailWriter FWriter;
    TReceiverView FView;
    int FPosition = 0;
    int FTotalCallsCount = 0;
    Rtl::Currency FTotalCost;
    // The counters when the open file began.
    int FFileCallsCount = 0;
    Rtl::Currency FFileCost;
    // The file's rows from the FPendingFirst-th on (in the order handed to the writer), until
    // the writer has them stored.
    std::vector<TPendingRow> FPending;
    qint64 FPendingFirst = 0;
    // Whether a record arrived since the labels were last shown.
    bool FLabelsDue = false;
    qint64 FRecordsInFile = 0;
    // The caption is made from the last record's phone when asked for.
    mutable QString FLastCurrentPhoneCaption;
    mutable bool FCaptionStale = false;
    bool FCaptionPlata = false;
    QString FCaptionPhone;
    // The kind of the last record's ServicePrep: a charge, and whether its cost is counted.
    QString FKindPrep;
    bool FKindKnown = false;
    bool FKindPlata = false;
    bool FKindCosted = false;
    QElapsedTimer FClock;
    qint64 FNowMs = 0;
    int FClockStride = 1;
    int FUntilClock = 0;
    qint64 FLastClockMs = 0;
    qint64 FPumpMs = -1;
    qint64 FPhoneMs = -1;
    qint64 FCountMs = -1;
};

// The statistics of the chosen details and their catalogue row live in storage.
using TDetailStatistics = Storage::TDetailStatistics;

} // namespace Korimo::Forms::LoadDetails
