#pragma once

// Test access to the grids, sheets and tab control the summary report's table pages own, and
// to the window's controls by their names.

#include "platform/grid/advstringgrid.h"
#include "reports/svodtablepages.h"

#include <QTabWidget>

namespace Korimo::Forms::SvodReport {

struct TSvodTablePagesProbe {
    static Platform::TAdvStringGrid *Grid(const TSvodTablePages &Pages, TSvodGridKind Kind) {
        return Pages.Grid(Kind);
    }
    static QWidget *Sheet(const TSvodTablePages &Pages, TSvodGridKind Kind) {
        return Pages.Sheet(Kind);
    }
    static QTabWidget *Tabs(const TSvodTablePages &Pages) { return Pages.Tabs(); }
    static Platform::TAdvStringGrid *ActiveGrid(const TSvodTablePages &Pages) {
        return Pages.ActiveGrid();
    }
    static TSvodGridKind KindOf(const TSvodTablePages &Pages, const Platform::TAdvStringGrid *G) {
        return Pages.KindOf(G);
    }
};

inline Platform::TAdvStringGrid *SvodGrid(const TSvodTablePages &Pages, TSvodGridKind Kind) {
    return TSvodTablePagesProbe::Grid(Pages, Kind);
}
inline QWidget *SvodSheet(const TSvodTablePages &Pages, TSvodGridKind Kind) {
    return TSvodTablePagesProbe::Sheet(Pages, Kind);
}
inline QTabWidget *SvodTabs(const TSvodTablePages &Pages) {
    return TSvodTablePagesProbe::Tabs(Pages);
}
inline Platform::TAdvStringGrid *SvodActiveGrid(const TSvodTablePages &Pages) {
    return TSvodTablePagesProbe::ActiveGrid(Pages);
}
inline TSvodGridKind SvodKindOf(const TSvodTablePages &Pages, const Platform::TAdvStringGrid *G) {
    return TSvodTablePagesProbe::KindOf(Pages, G);
}

// The child of Root named Name (a component name), null without one.
template <class T> T *SvodChild(const QObject &Root, const char *Name) {
    return Root.findChild<T *>(QString::fromLatin1(Name));
}

} // namespace Korimo::Forms::SvodReport
