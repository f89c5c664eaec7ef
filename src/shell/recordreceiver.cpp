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

bool Elapsed(QElapsedTimer &clock, qint64 ms) {
    if (!clock.isValid() || clock.elapsed() > ms) {
        clock.start();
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
    FLoadedPhoneNumbers.clear();
    FLastCurrentPhoneCaption.clear();
    FCaptionCount = -1;
    FCaptionPhone.clear();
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
    if (ProcessMessages && Elapsed(FPumpClock, PumpIntervalMs))
        ProcessMessages();
}

QString TRecordReceiver::CountText(qint64 value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), double(value));
}

QString TRecordReceiver::CostText(Rtl::Currency value) {
    return Rtl::Fmt(QStringLiteral("%.0n"), value);
}

void TRecordReceiver::ShowFinalValues() {
    if (FView.lblCallsCount)
        FView.lblCallsCount->setText(CountText(FTotalCallsCount));
    if (FView.lblTotalCost)
        FView.lblTotalCost->setText(CostText(FTotalCost));
    if (FView.lblCurrentPhone && !FLastCurrentPhoneCaption.isEmpty())
        FView.lblCurrentPhone->setText(FLastCurrentPhoneCaption);
}

void TRecordReceiver::OnLoadCallBack(const Korimo::Types::TCallRec *CallRec, int LoadPercent) {
    SetPosition(LoadPercent < 0 ? 0 : (LoadPercent > 100 ? 100 : LoadPercent));
    Pump();
    if (!CallRec)
        return;
    const Korimo::Types::TCallRec &r = *CallRec;
    const bool plata = CommonMethods::IsItPlata(r.ServicePrep);

    FLoadedPhoneNumbers.insert(r.PhoneNum);
    const int phones = int(FLoadedPhoneNumbers.size());
    if (phones != FCaptionCount || plata != FCaptionPlata || r.PhoneNum != FCaptionPhone) {
        FCaptionCount = phones;
        FCaptionPlata = plata;
        FCaptionPhone = r.PhoneNum;
        FLastCurrentPhoneCaption = QString::number(phones) + QStringLiteral(": ") + r.PhoneNum +
                                   (plata ? QStringLiteral(" [АП]") : QString());
    }
    if (FView.lblCurrentPhone && Elapsed(FPhoneClock, PhoneLabelMs))
        FView.lblCurrentPhone->setText(FLastCurrentPhoneCaption);

    FWriter.Write(r);

    if (!plata)
        ++FTotalCallsCount;
    if (!plata || r.ServicePrep == CC::SP_ABON_PLATA || r.ServicePrep == CC::SP_OTHER_PLATA)
        FTotalCost = FTotalCost + r.Cost;
    if ((FView.lblCallsCount || FView.lblTotalCost) && Elapsed(FCountClock, CountLabelMs)) {
        if (FView.lblCallsCount)
            FView.lblCallsCount->setText(CountText(FTotalCallsCount));
        if (FView.lblTotalCost)
            FView.lblTotalCost->setText(CostText(FTotalCost));
    }
    Pump();
}

} // namespace Korimo::Forms::LoadDetails
