/*
 * Describes four directory windows to the window table, each as a TWindowKind with an id, a menu
 * place, a factory and, for three of them, a step run on showing. The factories only build the
 * window; reading the data is left to OnShow. The employees are read at each showing, the two
 * simple directories only while their window has no phone type yet, and the custom kind has no
 * OnShow, so nothing registered here fills it.
 */
#include "shell/directories/directorywindows.h"

#include "shell/directories/simplephones.h"
#include "shell/directories/sotrudphones.h"
#include "shell/mainform.h"
#include "shell/resourceicons.h"
#include "shell/windowtable.h"

namespace Korimo::Forms::Directories {

using Main::TfrmMain;
using SimplePhones::TfrmSimplePhonesEditor;
using SotrudPhones::TfrmSotrudPhonesEditor;

QString SotrudPhonesWindowId() {
    return QStringLiteral("SotrudPhones");
}
QString PartnerPhonesWindowId() {
    return QStringLiteral("PartnerPhones");
}
QString KnownPhonesWindowId() {
    return QStringLiteral("KnownPhones");
}
QString CustomPhonesWindowId() {
    return QStringLiteral("CustomPhones");
}

namespace {

// A simple directory created, captioned and read once.
TWindowKind SimpleKind(const QString &id, const QString &caption, const QString &type, int tabImage,
                       const QString &icon) {
    TWindowKind k;
    k.Id = id;
    k.MenuPlace = TMenuPlace::Sprav;
    k.MenuCaption = caption;
    k.ToolBar = true;
    k.TabImage = tabImage;
    k.Single = true;
    // The factory is stored in the kind and runs after this function has returned, so caption and
    // icon are captured by copy.
    k.Factory = [caption, icon](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        auto *w = new TfrmSimplePhonesEditor(Owner, Context);
        w->setWindowTitle(caption);
        w->setWindowIcon(ResourceIcon(icon));
        return w;
    };
    k.OnShow = [type](QWidget *Window) {
        auto *w = qobject_cast<TfrmSimplePhonesEditor *>(Window);
        // An empty PhoneType marks a window that has not been filled yet; once it is set, a
        // further showing leaves the rows as they are.
        if (w && w->PhoneType().isEmpty())
            w->FillTable(type);
    };
    return k;
}

} // namespace

void RegisterDirectoryWindows() {
    TWindowKind sotrud;
    sotrud.Id = SotrudPhonesWindowId();
    sotrud.MenuPlace = TMenuPlace::Sprav;
    sotrud.MenuCaption = TfrmSotrudPhonesEditor::Caption();
    sotrud.ToolBar = true;
    sotrud.TabImage = TfrmMain::tiSotrud;
    sotrud.Single = true;
    sotrud.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new TfrmSotrudPhonesEditor(Owner, Context);
    };
    // Read again at every opening.
    sotrud.OnShow = [](QWidget *Window) {
        if (auto *w = qobject_cast<TfrmSotrudPhonesEditor *>(Window))
            w->FillTable();
    };
    TWindowTable::Register(std::move(sotrud));
    TWindowTable::Register(
        SimpleKind(PartnerPhonesWindowId(), TfrmSimplePhonesEditor::PartnersCaption(),
                   QStringLiteral("P"), TfrmMain::tiPartners, QStringLiteral("Partners_ico")));
    TWindowTable::Register(SimpleKind(KnownPhonesWindowId(), TfrmSimplePhonesEditor::KnownCaption(),
                                      QStringLiteral("K"), TfrmMain::tiKnown,
                                      QStringLiteral("Phone_ico")));

    TWindowKind custom;
    custom.Id = CustomPhonesWindowId();
    // No menu caption is set, in line with the place None; the tab picture and the icon are those
    // of the known numbers.
    custom.MenuPlace = TMenuPlace::None;
    custom.TabImage = TfrmMain::tiKnown;
    custom.Single = true;
    custom.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        auto *w = new TfrmSimplePhonesEditor(Owner, Context);
        w->setWindowTitle(TfrmSimplePhonesEditor::CustomCaption());
        w->setWindowIcon(ResourceIcon(QStringLiteral("Phone_ico")));
        return w;
    };
    TWindowTable::Register(std::move(custom));
}

} // namespace Korimo::Forms::Directories
