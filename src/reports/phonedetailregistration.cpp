/*
 * Registers the call-detail window's kind with the shell's window table and opens such windows on
 * request. Opening creates the window, places it as a tab or a window of its own when it is to be
 * shown, lets BeforeReport see it, and only then builds the report. The registered kind serves the
 * opening only for its tab image, so an unregistered kind gives -1.
 */
#include "reports/phonedetailregistration.h"

#include "core/settings.h"
#include "reports/phonedetail.h"
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "shell/windowtable.h"

#include <memory>

namespace Korimo::Forms::PhoneDetail {

void RegisterPhoneDetailWindow() {
    TWindowKind kind;
    kind.Id = PhoneDetailWindowId();
    kind.MenuPlace = TMenuPlace::None;
    kind.MenuCaption = QStringLiteral("Детализация");
    kind.TabImage = Main::TfrmMain::tiPhoneDetail;
    kind.Single = false;
    kind.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new TfrmPhoneDetail(Context, Owner);
    };
    TWindowTable::Register(std::move(kind));
}

QPointer<TfrmPhoneDetail> OpenPhoneDetail(const TPhoneDetailRequest &Request,
                                          const TWindowContext &Context,
                                          TPhoneDetailOpening Opening) {
    auto window = std::make_unique<TfrmPhoneDetail>(Context, nullptr, Opening.MySelf,
                                                    std::move(Opening.Services));
    window->SetCaptionSuffix(Request.Suffix);
    // Watches the window without owning it, so it turns null if the window is destroyed while its
    // report is built.
    QPointer<TfrmPhoneDetail> result = window.get();
    if (Opening.Shown) {
        const Classes::Common::TSettings &settings =
            Context.Settings ? *Context.Settings : Classes::Common::TSettings::Current();
        auto &host = LoadDetails::LoadDetailsHost();
        if (settings.MDI && host.AddChildWindow) {
            const TWindowKind *kind = TWindowTable::Find(PhoneDetailWindowId());
            host.AddChildWindow(window.release(), kind ? kind->TabImage : -1);
        } else {
            // Also reached when child windows are asked for but the host has no AddChildWindow;
            // such a window is not kept on top.
            if (!settings.MDI)
                window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            window.release()->show();
        }
    } else {
        // The unique_ptr still owns a hidden window here, so an exception from the build frees it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (Opening.BeforeReport)
        Opening.BeforeReport(*result);
    if (Request.Many)
        result->ShowDetailByManyPhones(Request.Title, Request.Phones, Request.DateBegin,
                                       Request.DateEnd, Request.AddNDS, Request.Svod);
    else
        result->ShowDetailByOnePhone(Request.Title, Request.Phone, Request.DateBegin,
                                     Request.DateEnd, Request.AddNDS, Request.Svod);
    window.release(); // a hidden window is the caller's now
    return result;
}

} // namespace Korimo::Forms::PhoneDetail
