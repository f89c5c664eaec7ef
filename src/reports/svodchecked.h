#pragma once

// The commands on the phones checked in column 0 of the summary report's per-phone grids: the
// check menu, the enabling of the commands, adding the phones to the employee directory,
// adding one phone or showing its card, deleting their calls from the loaded details, and
// handing them to the batch export of call details.

#include "reports/svodpagehost.h"
#include "reports/svodtablepages.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::SvodReport {

class TSvodReport;

// One checked phone as the batch export takes it: "phone=name" and its summary (null when the
// window has none).
struct TCheckedPhone {
    QString Entry;
    Classes::CalcPhoneSvod::TPhoneSvod *Svod = nullptr;
};
using TCheckedPhoneList = std::vector<TCheckedPhone>;

class TSvodCheckedPhones : public QObject {
    Q_OBJECT
public:
    // The batch export of call details: takes the list (copying what it keeps), the period
    // and the VAT flag.
    using TExportCheckedDetails =
        std::function<void(TSvodPageHost &, const TCheckedPhoneList &, const QString &DateBegin,
                           const QString &DateEnd, bool AddNDS)>;
    // Each empty one takes its default.
    struct THooks {
        // Empty: a batch export window of its own opens with the checked phones ("phone=alias"
        // entries).
        TExportCheckedDetails ExportCheckedDetails;
        // Shows the employee card of a number; empty: the main window's.
        std::function<void(const QString &PhoneNum)> ShowSotrudCard;
    };
    // Creates the buttons, the check menu and the menu items as children of the host's window.
    TSvodCheckedPhones(TSvodReport &Report, TSvodTablePages &Tables, TSvodPageHost &Host,
                       THooks Hooks);
    ~TSvodCheckedPhones() override;

    // The check menu, on the active grid.
    void nCheckAllClick();
    void nClearCheckAllClick();
    void nCheckOnlyPayedClick();
    void nCheckOnlyOverLimitClick();
    // The check-state update: the commands on checked phones are enabled while a shown phone
    // row is checked.
    void ASG_CurrentCheckBoxClick();

    void bnCheckedInSotrudClick();
    // The context menu's "nAddOrGoToSotrud" with its Mode: 1 adds the current row's phone to
    // the employees, 2 shows its card.
    void nAddOrGoToSotrudClick(int Mode);
    void nDelCheckedPhonesClick();
    void bnExportCheckedDetailsClick();

    // The entries bnExportCheckedDetailsClick hands on.
    TCheckedPhoneList CheckedPhoneList() const;

    static void OpenBatchExport(TSvodPageHost &Host, const TCheckedPhoneList &Phones,
                                const QString &DateBegin, const QString &DateEnd, bool AddNDS);

    // The two buttons, for the window to place.
    QList<QWidget *> Buttons() const;
    // The buttons of the commands that open or change call details, shown on the sheets of
    // phones.
    void ShowDetailCommands(bool Visible);
    // The check menu ("ppmCheckPhones"), its delete item enabled while a shown phone is
    // checked.
    QMenu *CheckMenu();

private:
    QPushButton *bnCheckedInSotrud;
    QPushButton *bnExportCheckedDetails;
    QMenu *ppmCheckPhones;
    QAction *nCheckAll;
    QAction *nClearCheckAll;
    QAction *nCheckOnlyPayed;
    QAction *nCheckOnlyOverLimit;
    QAction *nDelCheckedPhones;

    // Checks every data row (hidden ones included) by a rule of its cells.
    void CheckBy(TSvodGridKind Kind, const std::function<bool(int Row)> &Rule);

    TSvodReport &FReport;
    TSvodTablePages &FTables;
    TSvodPageHost &FHost;
    THooks FHooks;
};

} // namespace Korimo::Forms::SvodReport
