#include "shell/recordreceiver.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "platform/rtl/format.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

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
    FLastCurrentPhoneCaption.clear();
    FCaptionStale = false;
    FCaptionPhone.clear();
    FClock.start();
    FNowMs = 0;
    FClockStride = 1;
    FUntilClock = 0;
    FLastClockMs = 0;
    FPumpMs = FPhoneMs = FCountMs = -1;
}

const QString &TRecordReceiver::LastCurrentPhoneCaption() const {
    if (FCaptionStale) {
        FCaptionStale = false;
        FLastCurrentPhoneCaption = QString::number(LoadedPhonesCount()) + QStringLiteral(": ") +
                                   FCaptionPhone +
                                   (FCaptionPlata ? QStringLiteral(" [АП]") : QString());
    }
    return FLastCurrentPhoneCaption;
}

bool TRecordReceiver::ClockDue() {
    if (--FUntilClock > 0)
        return false;
    if (!FClock.isValid())
        FClock.start();
    FNowMs = FClock.elapsed();
    // Records come at very different rates: the stride doubles while a millisecond has not
    // passed and halves when several have.
    const qint64 passed = FNowMs - FLastClockMs;
    if (passed < ClockIntervalMs && FClockStride < MaxClockStride)
        FClockStride *= 2;
    else if (passed > 4 * ClockIntervalMs && FClockStride > 1)
        FClockStride /= 2;
    FLastClockMs = FNowMs;
    FUntilClock = FClockStride;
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
    if (FView.lblCurrentPhone && Due(FPhoneMs, FNowMs, PhoneLabelMs))
        FView.lblCurrentPhone->setText(LastCurrentPhoneCaption());
    if ((FView.lblCallsCount || FView.lblTotalCost) && Due(FCountMs, FNowMs, CountLabelMs)) {
        if (FView.lblCallsCount)
            FView.lblCallsCount->setText(CountText(FTotalCallsCount));
        if (FView.lblTotalCost)
            FView.lblTotalCost->setText(CostText(FTotalCost));
    }
}

QString TRecordReceiver::CountText(qint64 value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), double(value));
}

QString TRecordReceiver::CostText(Rtl::Currency value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), value);
}

void TRecordReceiver::BeginFile() {
    EndFile();
    FWriter.BeginFile();
    FFileCallsCount = FTotalCallsCount;
    FFileCost = FTotalCost;
}

void TRecordReceiver::EndFile() {
    try {
        FWriter.EndFile();
    } catch (...) {
        if (FWriter.FileRolledBack()) {
            FTotalCallsCount = FFileCallsCount;
            FTotalCost = FFileCost;
            ShowFinalValues();
        }
        throw;
    }
}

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
    const bool clock = ClockDue();
    if (clock)
        Pump();
    if (!CallRec)
        return;
    const Korimo::Types::TCallRec &r = *CallRec;
    const bool plata = CommonMethods::IsItPlata(r.ServicePrep);

    // The writer counts the phones as it is handed them.
    FCaptionStale = true;
    FCaptionPlata = plata;
    FCaptionPhone = r.PhoneNum;

    FWriter.Write(r);

    if (!plata)
        ++FTotalCallsCount;
    if (!plata || r.ServicePrep == CC::SP_ABON_PLATA || r.ServicePrep == CC::SP_OTHER_PLATA)
        FTotalCost = FTotalCost + r.Cost;
    if (clock) {
        ShowLabels();
        Pump();
    }
}

} // namespace Korimo::Forms::LoadDetails
