#pragma once

// The notice a report window shows over itself, e.g. when the directories changed after its
// build: a light yellow panel inside the window with a red bold text and a close button.

#include <QDateTime>
#include <QFrame>
#include <QString>

class QLabel;
class QTimer;
class QToolButton;

namespace Korimo::Forms::Dialogs::WarningBaseIsChanged {

class TWarningMessage : public QFrame {
    Q_OBJECT
public:
    // AOwner: the window the notice lies in (it moves with it). MySelf: the opener's variable
    // that holds the notice; cleared when the notice is destroyed.
    TWarningMessage(QWidget *AOwner, TWarningMessage **MySelf);
    ~TWarningMessage() override;

    // Sets the caption and the text, fits the notice to them and shows it without taking the
    // focus, centred over the maximised active window of the main window's area, else over
    // the owner.
    void ShowMessage(const QString &msgCaption, const QString &msgText);

    QString Caption() const;

private:
    QLabel *lblMessage;

    TWarningMessage **FMySelf;
    QWidget *FOwnerForm;
    QLabel *FCaption;
    QToolButton *FClose;
};

// The report windows' watch of the registry: true once an insert or update on it came after
// Built (a deletion alone moves nothing).
bool ReestrChangedAfter(const QDateTime &Built);

// The watch's notice over Owner: the one in Field, if any, is freed (Field cleared first); a
// new one is stored there and shown with the caption "Предупреждение" and Text.
// Once it has shown, the notice may already be gone when its window went meanwhile.
void ShowBaseChangedNotice(QWidget *Owner, TWarningMessage *&Field, const QString &Text);

// A window that goes or is replaced: its watch stops and its notice, if any, is freed.
void StopBaseChangedWatch(QTimer *Watch, TWarningMessage *&Field);

} // namespace Korimo::Forms::Dialogs::WarningBaseIsChanged
