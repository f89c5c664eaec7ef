#pragma once

// The program's modal input box: a text (lines, length limit with counter, password, font,
// list of proposals), a number with decimals or a whole number.

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Korimo::Types {
// Input mode of the box, set by each entry point before the box is built.
enum TEditBoxFormat { ebfText = 0, ebfInteger = 1, ebfDecimal = 2 };
extern TEditBoxFormat EditBoxFormat;
} // namespace Korimo::Types

namespace Korimo::Forms::Editors::EditBox {

class TfrmEditBox : public QDialog {
    Q_OBJECT
public:
    TfrmEditBox(const QString &ACaption, const QString &APrompt, const QString &Value,
                int MaxLength, const QStringList *List, int Lines, bool IsPassword,
                const QFont *Font, QWidget *parent = nullptr);

    static bool InputQueryStr(const QString &ACaption, const QString &APrompt, QString &Value,
                              int MaxLength = 0, const QStringList *List = nullptr, int Lines = 1,
                              bool IsPassword = false, const QFont *Font = nullptr,
                              QWidget *Owner = nullptr);
    static bool InputQueryDbl(const QString &ACaption, const QString &APrompt, double &Value);
    static bool InputQueryInt(const QString &ACaption, const QString &APrompt, int &Value);

    // Makes the dialog service's text input use this box.
    static void RegisterAsInputDialog();

    QString Text() const;
    void SetText(const QString &text);
    void bnListClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *lblPrompt;
    QPlainTextEdit *memValue; // every mode but password
    QLineEdit *edPassword;    // password mode (shows "*")
    QPushButton *bnOK;
    QPushButton *bnCancel;
    QPushButton *bnList;
    QLabel *lblMaxLength;
    int FMaxLength = 0;
    int FLines = 1;
    const QStringList *FList = nullptr;

    QWidget *Editor() const;
    void TextChanged();
    void UpdateScrollBars();
};

} // namespace Korimo::Forms::Editors::EditBox
