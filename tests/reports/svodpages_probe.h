#pragma once

// Test access to the grids, sheets and tab control of the summary report's table pages and to
// the window's widgets, found by their object names.

#include "platform/grid/advstringgrid.h"
#include "reports/svodtablepages.h"

#include <QTabWidget>

namespace Korimo::Forms::SvodReport {

// The child of Root with the object name Name, null without one.
template <class T> T *SvodChild(const QObject &Root, const char *Name) {
    return Root.findChild<T *>(QString::fromLatin1(Name));
}

// The object names of a sheet and its grid.
struct TSvodSheetNames {
    const char *Sheet;
    const char *Grid;
};
inline TSvodSheetNames SvodNames(TSvodGridKind Kind) {
    // In the order of TSvodGridKind.
    static const TSvodSheetNames names[TSvodTablePages::SheetCount] = {
        {"tsPROSTOY", "ASG_PROSTOY"},
        {"tsPOLNIY", "ASG_POLNIY"},
        {"tsRouming", "ASG_Rouming"},
        {"tsByPhonesAndShortNumbers", "ASG_ByPhonesAndShortNumbers"},
        {"tsByOperAndReg", "ASG_ByOperAndReg"},
        {"tsByServices_Summar", "ASG_ByServices_Summar"},
        {"tsByServices_Phones", "ASG_ByServices_Phones"},
        {"tsByServices_Phones2", "ASG_ByServices_Phones2"},
        {"tsByMonth", "ASG_ByMonth"},
        {"tsWeekHour", "ASG_WeekHour"},
        {"tsLimits", "ASG_LIMITS"},
        {"tsDEPARTMENT", "ASG_DEPARTMENT"},
        {"tsCUSTOM", "ASG_CUSTOM"}};
    return names[int(Kind)];
}

inline Platform::TAdvStringGrid *SvodGrid(const TSvodTablePages &Pages, TSvodGridKind Kind) {
    return SvodChild<Platform::TAdvStringGrid>(Pages, SvodNames(Kind).Grid);
}
inline QWidget *SvodSheet(const TSvodTablePages &Pages, TSvodGridKind Kind) {
    return SvodChild<QWidget>(Pages, SvodNames(Kind).Sheet);
}
inline QTabWidget *SvodTabs(const TSvodTablePages &Pages) {
    return SvodChild<QTabWidget>(Pages, "PageControlTables");
}
// The grid of the shown sheet, null without one.
inline Platform::TAdvStringGrid *SvodActiveGrid(const TSvodTablePages &Pages) {
    TSvodGridKind kind;
    return Pages.ActiveKind(kind) ? SvodGrid(Pages, kind) : nullptr;
}
// The kind of one of the page's grids; Custom for any other grid.
inline TSvodGridKind SvodKindOf(const TSvodTablePages &Pages, const Platform::TAdvStringGrid *G) {
    for (int i = 0; i < TSvodTablePages::SheetCount; ++i)
        if (SvodGrid(Pages, TSvodGridKind(i)) == G)
            return TSvodGridKind(i);
    return TSvodGridKind::Custom;
}

} // namespace Korimo::Forms::SvodReport
