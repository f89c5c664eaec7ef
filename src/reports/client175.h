#pragma once

// The client-175 sheets of the call-detail workbook: the counterpart totals, the seven-day
// blocks of talk-time shares and the full call list, and the workbook's file name.

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {
class TWorkbook;
}
namespace Korimo::Classes::PhoneDetail {
class TPhoneDetailBuild;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TCustomer175 {
public:
    // Counts of one counterpart by letter: "b".."s" as the sheet's columns 3 to 20.
    struct TAbonent {
        QColor Color;
        QMap<QChar, double> V;
    };
    struct TBlockRow {
        int Pos = 0;
        QString Name;
        double Share = 0;
    };
    struct TBlock {
        int Number = 0;
        bool Total = false;
        QDate First, Last;
        QVector<TBlockRow> Rows;
        QString Title() const;
    };

    void AddToGroups(qint64 CallDateTime, const QString &AbonType, const QString &AbonAlias,
                     const QString &AbonPrep10, const QString &Service,
                     const QString &ServicePrep, char Direction, int Duration,
                     const QColor &AbonColor);
    // Every listed record of a main build, in order.
    void AddBuild(const Classes::PhoneDetail::TPhoneDetailBuild &Build);

    const QMap<QString, TAbonent> &Abonents() const { return FAbonents; }
    // The seven-day blocks and, when there are calls, the total block last.
    QVector<TBlock> SevenDayBlocks() const;

    // Alias " - " first date "-" last date ".xlsx"; only the alias when the summary has no
    // call dates (a phone without calls).
    static QString GetExcelFileName(const Classes::CalcPhoneSvod::TPhoneSvod &S);
    // "ДАТА и ВРЕМЯ", "По абонентам 2" and "По 7 дней" inserted in front of the workbook,
    // with their titles even when the report has no calls.
    void ExportToWorkbook(Platform::TWorkbook &Book,
                          const Classes::CalcPhoneSvod::TPhoneSvod *S) const;

private:
    QMap<QString, TAbonent> FAbonents;         // type \t alias \t number
    QMap<QString, double> FSevenDays;          // yyyymmdd \t number \t alias -> seconds
    QVector<QStringList> FFull;                // rows of the full call list
    QVector<QColor> FFullColors;
};

} // namespace Korimo::Forms::PhoneDetail
