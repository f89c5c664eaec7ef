/*
 * Shows a modal question with two buttons and turns the one pressed into a bool. Ask builds the
 * dialog and runs Execute, which resets the answer, shows the window and, if the check box is set,
 * has SaveChoice store the result. The click handlers only set FAnswer and close the dialog;
 * storing waits until it has closed.
 */
#include "reports/usetotalplataquestion.h"

#include "core/settings.h"
#include "forms/formmethods.h"
#include "forms/setup.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/widgetdialogs/widgetdialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Dialogs::UseTotalPlataQuestion {

using Classes::Common::TSettings;
using Classes::Common::TWhatCostUseWithLimits;

// With CustomizeWindowHint the window has only the hints listed, so its title bar offers no close
// button.
TfrmUseTotalPlataQuestion::TfrmUseTotalPlataQuestion(const TWindowContext &Context, QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FContext(Context) {
    setWindowTitle(QStringLiteral("Использовать данные из детализации или расчетные?"));
    auto *root = new QVBoxLayout(this);
    lblText = new QLabel(this);
    // The line breaks in the text are HTML tags, which plain text would show literally.
    lblText->setTextFormat(Qt::RichText);
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setText(QStringLiteral(
        "Программа обнаружила, что в выбранной детализации присутствуют данные "
        "<br>о суммарных начислениях для каждого телефона предоставленные Оператором."
        "<br><br>Использовать эти данные для вычисления превышения лимитов или использовать"
        "<br>расчетные суммарные начисления, которые представляют собой сумму абонентской "
        "платы,<br>прочих платежей и начислений за вызовы?"
        "<br><br>Расчетные суммы могут существенно отличаться от тех, которые предоставляет "
        "оператор. Как правило, из-за ошибок в <br>исходной детализации."));
    root->addWidget(lblText);
    auto *buttons = new QHBoxLayout();
    bnOperCost = new QPushButton(QStringLiteral("Использовать суммы от оператора"), this);
    bnCalcCost = new QPushButton(QStringLiteral("Использовать расчетные данные"), this);
    // Equal stretches on both sides keep the buttons centred; the check box row below has one at
    // its end only and stays left.
    buttons->addStretch(1);
    buttons->addWidget(bnOperCost);
    buttons->addWidget(bnCalcCost);
    buttons->addStretch(1);
    root->addLayout(buttons);
    auto *save = new QHBoxLayout();
    cbSaveChoose = new QCheckBox(QStringLiteral("Запомнить выбор и не спрашивать в будущем"), this);
    lblSettingsHint = new QLabel(QStringLiteral("(можно изменить в настройках)"), this);
    // The pointers are read here, so the call has to follow the creation of all five widgets.
    Classes::Common::FormMethods::SetObjectNames({
        {lblText, "lblText"},
        {bnOperCost, "bnOperCost"},
        {bnCalcCost, "bnCalcCost"},
        {cbSaveChoose, "cbSaveChoose"},
        {lblSettingsHint, "lblSettingsHint"},
    });
    save->addWidget(cbSaveChoose);
    save->addWidget(lblSettingsHint);
    save->addStretch(1);
    root->addLayout(save);
    connect(bnOperCost, &QPushButton::clicked, this, [this] { bnOperCostClick(); });
    connect(bnCalcCost, &QPushButton::clicked, this, [this] { bnCalcCostClick(); });
}

TfrmUseTotalPlataQuestion::~TfrmUseTotalPlataQuestion() = default;

void TfrmUseTotalPlataQuestion::bnOperCostClick() {
    // Set before accept, since Execute reads FAnswer as soon as the modal loop ends and ignores
    // the dialog's result code.
    FAnswer = true;
    accept();
}

void TfrmUseTotalPlataQuestion::bnCalcCostClick() {
    FAnswer = false;
    accept();
}

bool TfrmUseTotalPlataQuestion::Ask(const TWindowContext &Context, QWidget &Parent) {
    TfrmUseTotalPlataQuestion question(Context, &Parent);
    return question.Execute();
}

bool TfrmUseTotalPlataQuestion::Execute() {
    // Esc closes a QDialog without either click handler running; the answer is then false, the
    // calculated sums.
    FAnswer = false;
    // Over its owner and above the progress window of the build.
    Platform::WidgetDialogs::PlaceOverOwner(*this, parentWidget());
    Platform::Dialogs::Exec(*this);
    // Closing only hides the dialog, so the check box can still be read here.
    if (cbSaveChoose->isChecked())
        SaveChoice();
    return FAnswer;
}

void TfrmUseTotalPlataQuestion::SaveChoice() {
    // The words written to the file match the enumerator names set below: true gives UseOperCost,
    // false UseCalcCost. Keep the two choices in step, or the file and the running program will
    // disagree.
    const QString value = FAnswer ? QStringLiteral("UseOperCost") : QStringLiteral("UseCalcCost");
    if (FContext.IniFile)
        FContext.IniFile->WriteString(QStringLiteral("SvodReport"),
                                      QStringLiteral("WhatCostUseWithLimits"), value);
    // Later builds read the settings: they no longer ask.
    if (FContext.Settings)
        FContext.Settings->WhatCostUseWithLimits =
            FAnswer ? TWhatCostUseWithLimits::UseOperCost : TWhatCostUseWithLimits::UseCalcCost;
    // The setup form exists only at times. It is handed no value, so it is told last, once the
    // file and the settings hold the choice.
    if (Setup::frmSetup)
        Setup::frmSetup->SetUseTotalPlataQuestionValue();
}

} // namespace Korimo::Forms::Dialogs::UseTotalPlataQuestion
