/*
 * Describes three windows to the window table as data: an id, a menu place and caption, how the
 * window is shown and a factory. No window is built here; that happens when a factory is called
 * with a context and an owner. The id functions let other code refer to a kind without repeating
 * its string.
 */
#include "shell/helpwindows.h"

#include "shell/aboutbox.h"
#include "shell/checkupdate.h"
#include "shell/maildetails.h"
#include "shell/windowtable.h"

namespace Korimo::Forms::Main {

QString MailDetailsWindowId() {
    return QStringLiteral("MailDetails");
}

QString CheckUpdateWindowId() {
    return QStringLiteral("CheckUpdate");
}

QString AboutBoxWindowId() {
    return QStringLiteral("AboutBox");
}

void RegisterHelpWindows() {
    TWindowKind mail;
    mail.Id = MailDetailsWindowId();
    mail.MenuPlace = TMenuPlace::Run;
    mail.MenuCaption = QStringLiteral("Рассылка детализаций по e-mail");
    mail.ToolBar = true;
    mail.Icon = QStringLiteral("Mail_ico");
    mail.Show = TWindowShow::TopLevel;
    mail.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new MailDetails::TfrmMailDetails(Owner, Context);
    };
    // The filled kind is moved away, so mail must not be read after this; the next kind starts
    // from a fresh variable.
    TWindowTable::Register(std::move(mail));

    TWindowKind update;
    update.Id = CheckUpdateWindowId();
    update.MenuPlace = TMenuPlace::About;
    update.MenuCaption = QStringLiteral("Проверить наличие новой версии");
    update.Show = TWindowShow::TopLevel;
    update.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        auto *w = new CheckUpdate::TfrmCheckUpdate(Owner, Context);
        // The check starts as part of making the window, so whoever calls this factory gets a
        // window already at work.
        w->CheckForUpdates();
        return w;
    };
    TWindowTable::Register(std::move(update));

    TWindowKind about;
    about.Id = AboutBoxWindowId();
    about.MenuPlace = TMenuPlace::About;
    about.MenuCaption = QStringLiteral("О программе");
    about.Show = TWindowShow::TopLevel;
    about.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new About::TAboutBox(Owner, Context);
    };
    TWindowTable::Register(std::move(about));
}

} // namespace Korimo::Forms::Main
