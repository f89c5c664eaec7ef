#pragma once

// The record receiver of a load: one Detail row per record through one prepared insert, the
// counts, the cost and the progress; and the statistics of the chosen details with their
// catalogue row.

#include "core/callrec.h"
#include "platform/rtl/currency.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace Platform {
class TADOConnection;
class TTableAppender;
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
    static const QStringList &DetailColumns();

    // Detail: the connection whose main database holds the table Detail.
    explicit TRecordReceiver(Platform::TADOConnection *Detail);
    ~TRecordReceiver();
    TRecordReceiver(const TRecordReceiver &) = delete;
    TRecordReceiver &operator=(const TRecordReceiver &) = delete;

    void SetView(const TReceiverView &view) { FView = view; }
    // Pending window messages; tests and the benchmark may replace it.
    std::function<void()> ProcessMessages;

    // A new load: counters cleared, the column widths read again at the first record.
    void StartLoad();
    // One transaction per file (a savepoint when the connection is already in one): what
    // arrives between the two is committed by EndFile, also after an error or a stop.
    void BeginFile();
    void EndFile();
    bool InFile() const { return FInFile; }

    // The reader's receiver (TLoadCallBack).
    void OnLoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent);
    // Reads the widths of Detail and widens a ServicePrep of 10 characters to 30.
    void UpgradeDetailTable();

    int TotalCallsCount() const { return FTotalCallsCount; }
    Rtl::Currency TotalCost() const { return FTotalCost; }
    int LoadedPhonesCount() const { return int(FLoadedPhoneNumbers.size()); }
    const QString &LastCurrentPhoneCaption() const { return FLastCurrentPhoneCaption; }
    int ProgressPosition() const { return FPosition; }
    // Rows appended during this load.
    qint64 RowsAppended() const { return FRows; }

    // Shows the counters at once ("%.0n"), past the label delays.
    void ShowFinalValues();
    static QString CountText(qint64 value);
    static QString CostText(Rtl::Currency value);

private:
    void SetPosition(int percent);
    void OpenAppender();
    void Pump();

    Platform::TADOConnection *FDetail;
    TReceiverView FView;
    std::unique_ptr<Platform::TTableAppender> FAppender;
    QVector<int> FWidths;
    bool FWidthsRead = false;
    bool FInFile = false;
    int FPosition = 0;
    int FTotalCallsCount = 0;
    Rtl::Currency FTotalCost;
    QSet<QString> FLoadedPhoneNumbers;
    QString FLastCurrentPhoneCaption;
    int FCaptionCount = -1;
    bool FCaptionPlata = false;
    QString FCaptionPhone;
    qint64 FRows = 0;
    QElapsedTimer FPumpClock;
    QElapsedTimer FPhoneClock;
    QElapsedTimer FCountClock;
};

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

class TDetailStatisticsReader {
public:
    TDetailStatisticsReader() = delete;
    // Counts over the FROM expression on the detail connection; several: more than one
    // detail chosen (a failing union is then explained).
    static TDetailStatistics Read(Platform::TADOConnection *Detail, const QString &From);
    // Inserts or updates the catalogue row of one detail.
    static void WriteCatalogue(Platform::TADOConnection *Reestr, const QString &DetName,
                               const TDetailStatistics &Stat);
};

} // namespace Korimo::Forms::LoadDetails
