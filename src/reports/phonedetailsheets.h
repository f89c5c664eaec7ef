#pragma once

// The phone-information and summary sheets of the call-detail window: layouts whose
// placeholder cells get the figures of the report's summary.

#include "reports/phonedetailpage.h"

#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailReport;

QString PhoneInfoLayoutName();
QString SvodLayoutName();
// "Да" or "Нет".
QString YesNoText(bool Flag);
// "Без лимита" below 0, else the number.
QString LimitText(int Limit);
// "c dd.mm.yyyy по dd.mm.yyyy" of two yyyymmdd texts.
QString DetailPeriodText(const QString &DateBegin, const QString &DateEnd);

void FillPhoneInfoGrid(Platform::TAdvStringGrid &Grid,
                       const Classes::CalcPhoneSvod::TPhoneSvod &PhoneSvod);
// For client 213 a negative employee share of the summary is set to 0 first.
void FillSvodGrid(Platform::TAdvStringGrid &Grid, Classes::CalcPhoneSvod::TPhoneSvod &PhoneSvod,
                  int ClientNumber);

// The two sheets as pages of the window: "tsPhoneInfo" and "tsSvodReport" with their layouts.
class TPhoneDetailSheets : public QObject {
    Q_OBJECT
public:
    // Adds both sheets with their layouts loaded to Pages.
    TPhoneDetailSheets(QTabWidget &Pages, TPhoneDetailReport &Report);

    QWidget *tsPhoneInfo() const { return FInfoSheet; }
    QWidget *tsSvodReport() const { return FSvodSheet; }
    Platform::TAdvStringGrid *ASG_PhoneInfo() const { return FInfo; }
    Platform::TAdvStringGrid *ASG_Svod() const { return FSvod; }

    // The report's summary into both sheets; nothing without a summary.
    void Fill(int ClientNumber);
    // Both sheets as the first sheets of the report workbook.
    QList<TPhoneDetailExportSheet> ExportSheets() const;

private:
    TPhoneDetailReport &FReport;
    QWidget *FInfoSheet = nullptr;
    QWidget *FSvodSheet = nullptr;
    Platform::TAdvStringGrid *FInfo = nullptr;
    Platform::TAdvStringGrid *FSvod = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
