/*
 * Shows a yellow notice inside a window and tells by timestamps whether one is due. The caller's
 * pointer field is shared state: ShowBaseChangedNotice fills it, and the notice keeps its address
 * to clear it on destruction, so closing by hand also leaves it null. The field must therefore
 * stay valid as long as the notice does.
 */
#include "reports/warningmessage.h"

#include "forms/formmethods.h"
#include "shell/mainform.h"
#include "storage/storagevalues.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Dialogs::WarningBaseIsChanged {

TWarningMessage::TWarningMessage(QWidget *AOwner, TWarningMessage **MySelf)
    : QFrame(AOwner), FMySelf(MySelf), FOwnerForm(AOwner) {
    // Closing destroys the notice, and the destructor then clears the caller's field.
    setAttribute(Qt::WA_DeleteOnClose);
    // Together with NoFocus this keeps the keyboard where the user is working when the notice
    // appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    // A child widget does not paint its own background by default; without this the palette colour
    // would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 217));
    setPalette(p);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 4, 8, 8);
    auto *top = new QHBoxLayout;
    FCaption = new QLabel(this);
    QFont cf = FCaption->font();
    cf.setBold(true);
    FCaption->setFont(cf);
    FClose = new QToolButton(this);
    FClose->setText(QStringLiteral("×"));
    FClose->setAutoRaise(true);
    FClose->setFocusPolicy(Qt::NoFocus);
    top->addWidget(FCaption, 1);
    top->addWidget(FClose);
    main->addLayout(top);
    lblMessage = new QLabel(this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblMessage, "lblMessage"},
    });
    lblMessage->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    lblMessage->setFont(f);
    QPalette lp = lblMessage->palette();
    lp.setColor(QPalette::WindowText, Qt::red);
    lblMessage->setPalette(lp);
    main->addWidget(lblMessage);
    connect(FClose, &QToolButton::clicked, this, &QWidget::close);
    // An explicit hide keeps the notice from appearing along with its parent before ShowMessage
    // has placed it.
    hide();
}

TWarningMessage::~TWarningMessage() {
    // A field already emptied or given to another notice is left alone.
    if (FMySelf && *FMySelf == this)
        *FMySelf = nullptr;
}

QString TWarningMessage::Caption() const {
    return FCaption->text();
}

void TWarningMessage::ShowMessage(const QString &msgCaption, const QString &msgText) {
    FCaption->setText(msgCaption);
    setWindowTitle(msgCaption);
    // The label shows lines; the leading and trailing line breaks give the notice its margins.
    QString text = msgText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lblMessage->setText(text);
    // The centring below needs the size that fits the new text.
    adjustSize();
    // The events processed here may free the notice or its window (a window replaced or
    // closed meanwhile): then nothing more is done.
    const QPointer<TWarningMessage> self(this);
    // Unlike this and FOwnerForm, a QPointer turns null when its object is destroyed, so it can be
    // tested after the events.
    const QPointer<QWidget> owner(FOwnerForm);
    QCoreApplication::processEvents();
    if (!self || !owner)
        return;
    // Centres on the active MDI window if it is maximized, as it then covers the others, else on
    // the owner.
    QWidget *reference = FOwnerForm;
    if (Main::frmMain && Main::frmMain->MdiArea()) {
        QMdiSubWindow *active = Main::frmMain->MdiArea()->activeSubWindow();
        if (active && active->isMaximized() && active->widget())
            reference = active->widget();
    }
    if (reference && FOwnerForm) {
        // A reference of 800 by 600 and a notice of 300 by 100 give (250, 250). The notice stays a
        // child of FOwnerForm, so a point in another window is mapped through global coordinates.
        const QPoint centre(reference->width() / 2 - width() / 2,
                            reference->height() / 2 - height() / 2);
        move(reference == FOwnerForm ? centre
                                     : FOwnerForm->mapFromGlobal(reference->mapToGlobal(centre)));
    }
    show();
}

// Without a recorded change the result is false; with one, an invalid Built counts as outdated.
// Equal times do not: built at 10:00 and changed at 10:00 gives false, changed at 10:05 true.
bool ReestrChangedAfter(const QDateTime &Built) {
    const QDateTime changed = Korimo::LastReestrBaseChanged;
    return changed.isValid() && (!Built.isValid() || Built < changed);
}

void ShowBaseChangedNotice(QWidget *Owner, TWarningMessage *&Field, const QString &Text) {
    if (Field) {
        TWarningMessage *old = Field;
        // Emptied before the delete, so nothing that runs during it finds a half-destroyed notice
        // through Field.
        Field = nullptr;
        delete old;
    }
    Field = new TWarningMessage(Owner, &Field);
    // Field may be gone once the notice has shown (its window freed meanwhile).
    TWarningMessage *notice = Field;
    notice->ShowMessage(QStringLiteral("Предупреждение"), Text);
}

void StopBaseChangedWatch(QTimer *Watch, TWarningMessage *&Field) {
    // Stopped first, so that the timer does not fire again once the notice is gone. The timer
    // itself is not deleted.
    if (Watch)
        Watch->stop();
    if (Field) {
        TWarningMessage *old = Field;
        Field = nullptr;
        delete old;
    }
}

} // namespace Korimo::Forms::Dialogs::WarningBaseIsChanged
