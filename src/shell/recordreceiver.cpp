/*
 * Takes records one by one from a loader, hands each to the writer, and keeps the totals, labels
 * and progress bar of the load window up to date. StartLoad comes first, then BeginFile and
 * EndFile around the records of each file. Totals are raised as soon as the writer accepts a
 * record, although it may store rows later. FPending therefore remembers what each unconfirmed row
 * added, so that a failure can take back exactly the rows that were not stored. Label updates and
 * message pumping are limited by time, and the clock itself is read only on some calls.
 */
#include "shell/recordreceiver.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "platform/rtl/format.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace Korimo::Forms::LoadDetails {

using Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

namespace {

// Window messages are pumped at most this often: a pump per record would cost more than the
// insert itself.
constexpr qint64 PumpIntervalMs = 15;
constexpr qint64 PhoneLabelMs = 50;
constexpr qint64 CountLabelMs = 100;

// The clock is read about this often while records arrive.
constexpr qint64 ClockIntervalMs = 1;
constexpr int MaxClockStride = 1024;

// Rows handed to the writer are checked against what it has stored this often.
constexpr size_t PendingTrimRows = 4096;

// The same string data (so the same text), without comparing the characters.
bool SameString(const QString &a, const QString &b) {
    return a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size();
}

// A negative last means it has not happened yet and is due at once. Otherwise strictly more than
// ms must have passed: with last = 100 and ms = 15, 115 is too early and 116 is due. Only a true
// answer moves last on.
bool Due(qint64 &last, qint64 now, qint64 ms) {
    if (last < 0 || now - last > ms) {
        last = now;
        return true;
    }
    return false;
}
} // namespace

TRecordReceiver::TRecordReceiver(Platform::TADOConnection *Detail,
                                 const Korimo::Classes::TBase *Base)
    : ProcessMessages([] {
          if (QCoreApplication::instance())
              QCoreApplication::processEvents();
      }),
      FWriter(Detail, Base) {}

TRecordReceiver::~TRecordReceiver() = default;

void TRecordReceiver::StartLoad() {
    FWriter.StartLoad();
    FPosition = 0;
    FTotalCallsCount = 0;
    FTotalCost = Rtl::Currency();
    FFileCallsCount = 0;
    FFileCost = Rtl::Currency();
    FPending.clear();
    FPendingFirst = 0;
    FLabelsDue = false;
    FLastCurrentPhoneCaption.clear();
    FCaptionStale = false;
    FCaptionPhone.clear();
    FKindKnown = false;
    FKindPrep.clear();
    FClock.start();
    FNowMs = 0;
    FClockStride = 1;
    // With zero left to wait, the first call of OnLoadCallBack reads the clock.
    FUntilClock = 0;
    FLastClockMs = 0;
    FPumpMs = FPhoneMs = FCountMs = -1;
}

// The text is put together only when asked for, because most records pass without the label being
// redrawn. The phone count is the writer's at that moment, so the third phone gives "3: " and its
// number.
const QString &TRecordReceiver::LastCurrentPhoneCaption() const {
    if (FCaptionStale) {
        FCaptionStale = false;
        FLastCurrentPhoneCaption = QString::number(LoadedPhonesCount()) + QStringLiteral(": ") +
                                   FCaptionPhone +
                                   (FCaptionPlata ? QStringLiteral(" [АП]") : QString());
    }
    return FLastCurrentPhoneCaption;
}

bool TRecordReceiver::ReadClock() {
    // A Clock function, when set, takes the place of the built-in timer.
    if (Clock) {
        FNowMs = Clock();
    } else {
        if (!FClock.isValid())
            FClock.start();
        FNowMs = FClock.elapsed();
    }
    // Records come at very different rates: the stride doubles while a millisecond has not
    // passed and halves when several have.
    const qint64 passed = FNowMs - FLastClockMs;
    // Example: from a stride of 8, a reading in the same millisecond gives 16, one 5 ms later
    // gives 4, and 1 to 4 ms leave it at 8.
    if (passed < ClockIntervalMs && FClockStride < MaxClockStride)
        FClockStride *= 2;
    else if (passed > 4 * ClockIntervalMs && FClockStride > 1)
        FClockStride /= 2;
    FLastClockMs = FNowMs;
    FUntilClock = FClockStride;
    // The constant result lets OnLoadCallBack use the call as the last part of its condition.
    return true;
}

void TRecordReceiver::SetPosition(int percent) {
    if (percent == FPosition)
        return;
    FPosition = percent;
    if (FView.pbLoadProgress)
        FView.pbLoadProgress->setValue(percent);
    if (FView.lblProgressPercent)
        FView.lblProgressPercent->setText(QString::number(percent) + QLatin1Char('%'));
}

void TRecordReceiver::Pump() {
    if (ProcessMessages && Due(FPumpMs, FNowMs, PumpIntervalMs))
        ProcessMessages();
}

void TRecordReceiver::ShowLabels() {
    if (!FLabelsDue)
        return;
    bool pending = false;
    if (FView.lblCurrentPhone) {
        if (Due(FPhoneMs, FNowMs, PhoneLabelMs))
            FView.lblCurrentPhone->setText(LastCurrentPhoneCaption());
        else
            pending = true;
    }
    if (FView.lblCallsCount || FView.lblTotalCost) {
        if (Due(FCountMs, FNowMs, CountLabelMs)) {
            if (FView.lblCallsCount)
                FView.lblCallsCount->setText(CountText(FTotalCallsCount));
            if (FView.lblTotalCost)
                FView.lblTotalCost->setText(CostText(FTotalCost));
        } else {
            pending = true;
        }
    }
    // A label whose interval has not passed keeps the flag set, so a later clock reading shows it
    // even if no new record comes.
    FLabelsDue = pending;
}

QString TRecordReceiver::CountText(qint64 value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), double(value));
}

QString TRecordReceiver::CostText(Rtl::Currency value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), value);
}

void TRecordReceiver::BeginFile() {
    // The previous file must be closed before the totals are noted, since a failure there can
    // still change them; it also throws before the new file begins.
    EndFile();
    FWriter.BeginFile();
    FFileCallsCount = FTotalCallsCount;
    FFileCost = FTotalCost;
    FPending.clear();
    FPendingFirst = 0;
    FRecordsInFile = 0;
}

void TRecordReceiver::EndFile() {
    // Noted before the writer ends the file, so the pending list is settled below only if a file
    // was open on entry.
    const bool open = FWriter.InFile();
    try {
        FWriter.EndFile();
    } catch (...) {
        // After a rollback nothing of the file remains, and the totals return to those noted in
        // BeginFile. Otherwise part of it is stored, and only the rest is subtracted.
        if (FWriter.FileRolledBack()) {
            FTotalCallsCount = FFileCallsCount;
            FTotalCost = FFileCost;
        } else {
            Reconcile();
        }
        FPending.clear();
        ShowFinalValues();
        throw;
    }
    if (open) {
        FPending.clear();
        FPendingFirst = FWriter.RowsKeptInFile();
    }
}

void TRecordReceiver::Pend(bool call, Rtl::Currency cost) {
    if (!FPending.empty() && FPending.size() % PendingTrimRows == 0) {
        // The rows the writer has stored cannot be refused any more.
        const qint64 kept = FWriter.RowsKeptInFile();
        // FPendingFirst is the position in the file of the oldest pending row. With FPendingFirst
        // 0, 4096 pending and 4000 stored, 4000 entries are dropped, 96 stay and FPendingFirst
        // becomes 4000.
        const qint64 drop = std::min<qint64>(kept - FPendingFirst, qint64(FPending.size()));
        if (drop > 0) {
            FPending.erase(FPending.begin(), FPending.begin() + drop);
            FPendingFirst += drop;
        }
    }
    FPending.push_back({cost.Raw(), call});
}

void TRecordReceiver::Reconcile() {
    const qint64 kept = FWriter.RowsKeptInFile();
    // Pending rows before this index are stored and stay counted. With FPendingFirst 4000, 25
    // pending and 4010 stored, from is 10, and the entries 10 to 24 are taken off the totals.
    const qint64 from = std::max<qint64>(kept - FPendingFirst, 0);
    for (size_t i = size_t(std::min<qint64>(from, qint64(FPending.size()))); i < FPending.size();
         ++i) {
        if (FPending[i].Call)
            --FTotalCallsCount;
        FTotalCost = FTotalCost - Rtl::Currency::FromRaw(FPending[i].Cost);
    }
    // The rows after the refused ones go on from what is stored.
    FPending.clear();
    FPendingFirst = kept;
    FLabelsDue = true;
}

// Writes the labels at once, without asking Due, so that the corrected totals are on screen before
// the exception goes on.
void TRecordReceiver::ShowFinalValues() {
    if (FView.lblCallsCount)
        FView.lblCallsCount->setText(CountText(FTotalCallsCount));
    if (FView.lblTotalCost)
        FView.lblTotalCost->setText(CostText(FTotalCost));
    if (FView.lblCurrentPhone && !LastCurrentPhoneCaption().isEmpty())
        FView.lblCurrentPhone->setText(LastCurrentPhoneCaption());
}

void TRecordReceiver::OnLoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent) {
    SetPosition(LoadPercent < 0 ? 0 : (LoadPercent > 100 ? 100 : LoadPercent));
    // ReadClock runs only when the countdown reaches zero. With a stride of 4, three calls pass
    // without it and the fourth reads the clock.
    const bool clock = --FUntilClock <= 0 && ReadClock();
    if (clock)
        Pump();
    // A call without a record reports progress only.
    if (!CallRec) {
        // The clock may come round on progress alone: the labels catch up with the records.
        if (clock)
            ShowLabels();
        return;
    }
    ++FRecordsInFile;
    const Korimo::Types::TCallRec &r = *CallRec;
    // Records mostly repeat their service kind, often as the same string.
    if (!FKindKnown || (!SameString(r.ServicePrep, FKindPrep) && r.ServicePrep != FKindPrep)) {
        FKindKnown = true;
        FKindPrep = r.ServicePrep;
        FKindPlata = CommonMethods::IsItPlata(r.ServicePrep);
        // A record that IsItPlata accepts adds its cost only for these two kinds, and other such
        // records count as zero. Records it does not accept always add their cost.
        FKindCosted = !FKindPlata || r.ServicePrep == CC::SP_ABON_PLATA ||
                      r.ServicePrep == CC::SP_OTHER_PLATA;
    }
    const bool plata = FKindPlata;

    // The writer counts the phones as it is handed them.
    FCaptionStale = true;
    FCaptionPlata = plata;
    if (!SameString(r.PhoneNum, FCaptionPhone))
        FCaptionPhone = r.PhoneNum;

    try {
        // The write comes before the counting, so a record refused here is in neither the totals
        // nor FPending, and Reconcile has only earlier rows to take back.
        FWriter.Write(r);
    } catch (...) {
        Reconcile();
        ShowFinalValues();
        throw;
    }

    if (!plata)
        ++FTotalCallsCount;
    const Rtl::Currency cost = FKindCosted ? r.Cost : Rtl::Currency();
    if (FKindCosted)
        FTotalCost = FTotalCost + cost;
    // Every accepted row is entered, even one that added nothing, because Reconcile matches
    // entries to stored rows by position.
    Pend(!plata, cost);
    FLabelsDue = true;
    if (clock) {
        ShowLabels();
        Pump();
    }
}

} // namespace Korimo::Forms::LoadDetails
