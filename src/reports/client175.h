#pragma once

// The client-175 tables of the call-detail window: the counterpart totals by letter, the talk
// time per day and counterpart with its seven-day blocks, and the workbook's file name. The
// pages of the window (client175pages.h) are filled from these tables and written from there.

#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TCustomer175 {
public:
    // Counts of one counterpart by letter: "b".."s" as the page's columns 3 to 20.
    struct TAbonent {
        QColor Color;
        QMap<QChar, double> V;
    };
    // One row of "По абонентам 2": the key's three parts and the values "b".."s" in column
    // order, the shares "g", "j" and "n" computed (0 when their sum is 0).
    struct TAbonentRow {
        QString Type, Alias, Number;
        QColor Color;
        std::array<double, 18> V{};
        // The value of a letter "b".."s".
        double Value(char Letter) const { return V[size_t(Letter - 'b')]; }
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

    // One record of a build; CallDateTime is yyyymmddhhnnss, 0 without a date.
    void AddToGroups(qint64 CallDateTime, const QString &AbonType, const QString &AbonAlias,
                     const QString &AbonPrep10, const QString &Service, const QString &ServicePrep,
                     char Direction, qint64 Duration, const QColor &AbonColor);

    const QMap<QString, TAbonent> &Abonents() const { return FAbonents; }
    // The counterparts by their seconds of calls, largest first.
    QVector<TAbonentRow> AbonentRows() const;
    // The seven-day blocks and, when there are calls, the total block last. A key without its
    // parts raises "Неправильный ключ".
    QVector<TBlock> SevenDayBlocks() const;

    // Alias (the number when there is none) " - " first date "-" last date ".xlsx"; without
    // the dates when the summary has none (a phone without calls).
    static QString GetExcelFileName(const Classes::CalcPhoneSvod::TPhoneSvod &S);

private:
    QMap<QString, TAbonent> FAbonents; // type \t alias \t number
    QMap<QString, double> FSevenDays;  // yyyymmdd \t number \t alias -> seconds
};

} // namespace Korimo::Forms::PhoneDetail
