#pragma once

// The small dialog that edits one limit: a whole number or no limit.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Korimo::Forms::Editors::LimitEditor {

class TfrmLimitEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLimitEditor(QWidget *owner = nullptr);
    ~TfrmLimitEditor() override;

    // True when confirmed; Limit is then the decimal text of a whole number, or empty for no
    // limit. On Cancel Limit is left trimmed.
    bool EditLimit(QString &Limit, const QString &Caption, const QString &Prompt);

    static QString NoLimitText() { return QStringLiteral("Без лимита"); }

    void bnNoLimitClick();
    void bnOKClick();
    // Enter closes with OK, Escape with Cancel; only digits and Backspace reach the box.
    bool edStrKeyPress(QChar Key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *lblPrompt;
    QLineEdit *edStr;
    QPushButton *bnOK;
    QPushButton *bnCancel;
    QPushButton *bnNoLimit;
};

} // namespace Korimo::Forms::Editors::LimitEditor
