/*
 * Turns the state of four exclusive tool buttons into a draw method for the grids and into a word
 * in the settings file, and back. The checked button is the only state: Method and SaveSettings
 * read it, LoadSettings sets it. Until LoadSettings or a click checks one, no button is checked
 * and both readers answer digits only.
 */
#include "reports/svoddrawmodes.h"

#include "platform/ini/memini.h"

#include <QToolButton>

namespace Korimo::Forms::SvodReport {

namespace {

const QString SvodSection = QStringLiteral("SvodReport");
const QString MethodKey = QStringLiteral("DrawCellMethod");

QToolButton *ModeButton(QWidget *parent, const char *name, const QString &text,
                        const QString &hint) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    // Qt groups auto-exclusive buttons by their parent widget, so the four must share one parent
    // to switch each other off. Another auto-exclusive button under that parent would join the
    // group.
    b->setAutoExclusive(true);
    return b;
}

} // namespace

TSvodDrawModes::TSvodDrawModes(QWidget *Parent) : QObject(Parent) {
    bnOnlyGraph = ModeButton(Parent, "bnOnlyGraph", QStringLiteral("График"),
                             QStringLiteral("Показывать только графики"));
    bnWideGraph = ModeButton(Parent, "bnWideGraph", QStringLiteral("Широкий"),
                             QStringLiteral("Показывать значения и широкие графики"));
    bnTightGraph = ModeButton(Parent, "bnTightGraph", QStringLiteral("Узкий"),
                              QStringLiteral("Показывать значения и узкие графики"));
    bnOnlyDigits = ModeButton(Parent, "bnOnlyDigits", QStringLiteral("Цифры"),
                              QStringLiteral("Показывать только значения"));
}

TSvodDrawModes::~TSvodDrawModes() = default;

Types::TDrawCellMethod TSvodDrawModes::Method() const {
    using M = Types::TDrawCellMethod;
    if (bnOnlyGraph->isChecked())
        return M::dcmOnlyGraph;
    if (bnWideGraph->isChecked())
        return M::dcmWideGraph;
    if (bnTightGraph->isChecked())
        return M::dcmTightGraph;
    return M::dcmOnlyDigits;
}

QList<QToolButton *> TSvodDrawModes::Buttons() const {
    return {bnOnlyDigits, bnOnlyGraph, bnWideGraph, bnTightGraph};
}

// Checking one button unchecks the others, so each branch needs a single call. Without a settings
// file the choice falls to digits only.
void TSvodDrawModes::LoadSettings(Platform::TMemIniFile *Ini) {
    const QString method =
        Ini ? Ini->ReadString(SvodSection, MethodKey, QStringLiteral("OnlyDigits"))
            : QStringLiteral("OnlyDigits");
    if (method == QLatin1String("OnlyGraph"))
        bnOnlyGraph->setChecked(true);
    else if (method == QLatin1String("WideGraph"))
        bnWideGraph->setChecked(true);
    else if (method == QLatin1String("TightGraph"))
        bnTightGraph->setChecked(true);
    else
        bnOnlyDigits->setChecked(true);
}

// The words written here must stay the ones LoadSettings compares, letter case included, or the
// stored choice is lost at the next load.
void TSvodDrawModes::SaveSettings(Platform::TMemIniFile *Ini) const {
    if (!Ini)
        return;
    QString method = QStringLiteral("OnlyDigits");
    if (bnOnlyGraph->isChecked())
        method = QStringLiteral("OnlyGraph");
    else if (bnWideGraph->isChecked())
        method = QStringLiteral("WideGraph");
    else if (bnTightGraph->isChecked())
        method = QStringLiteral("TightGraph");
    Ini->WriteString(SvodSection, MethodKey, method);
}

} // namespace Korimo::Forms::SvodReport
