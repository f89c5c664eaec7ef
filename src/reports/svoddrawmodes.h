#pragma once

// The four exclusive buttons of the header that choose how the report grids draw their in-cell
// bars, with their setting. The object owns the buttons; the window places them.

#include "platform/grid/cellvalue.h"

#include <QList>
#include <QObject>

class QToolButton;
class QWidget;

namespace Platform {
class TMemIniFile;
}

namespace Korimo::Forms::SvodReport {

class TSvodDrawModes : public QObject {
    Q_OBJECT
public:
    explicit TSvodDrawModes(QWidget *Parent);
    ~TSvodDrawModes() override;

    Types::TDrawCellMethod Method() const;
    // In the order of the header: digits, bars, wide bars, narrow bars.
    QList<QToolButton *> Buttons() const;
    // The setting "DrawCellMethod"; an unknown value reads as digits only.
    void LoadSettings(Platform::TMemIniFile *Ini);
    void SaveSettings(Platform::TMemIniFile *Ini) const;

private:
    QToolButton *bnOnlyGraph;
    QToolButton *bnWideGraph;
    QToolButton *bnTightGraph;
    QToolButton *bnOnlyDigits;
};

} // namespace Korimo::Forms::SvodReport
