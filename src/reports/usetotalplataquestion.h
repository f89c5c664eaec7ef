#pragma once

// The question before a summary build over a detail that carries the operator's total per
// phone: are overruns computed from those totals or from the calculated ones. The answer can
// be remembered as the setting [SvodReport] "WhatCostUseWithLimits".

#include "shell/windowcontext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Korimo::Forms::Dialogs::UseTotalPlataQuestion {

class TfrmUseTotalPlataQuestion : public QDialog {
    Q_OBJECT
public:
    // Context: where a remembered answer goes (the settings file and the settings).
    TfrmUseTotalPlataQuestion(const TWindowContext &Context, QWidget *Owner);
    ~TfrmUseTotalPlataQuestion() override;

    // Shows the dialog modally; true: the operator's totals.
    bool Execute();
    // The question "Использовать данные из детализации или расчетные?" over Parent.
    static bool Ask(const TWindowContext &Context, QWidget &Parent);

    void bnOperCostClick();
    void bnCalcCostClick();

private:
    QLabel *lblText;
    QPushButton *bnOperCost;
    QPushButton *bnCalcCost;
    QCheckBox *cbSaveChoose;
    QLabel *lblSettingsHint;

    void SaveChoice();

    TWindowContext FContext;
    bool FAnswer = false;
};

} // namespace Korimo::Forms::Dialogs::UseTotalPlataQuestion
