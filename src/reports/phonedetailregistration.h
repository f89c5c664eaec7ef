#pragma once

#include "reports/phonedetailrequest.h"
#include "reports/phonedetailservices.h"
#include "shell/windowcontext.h"

#include <QPointer>

#include <functional>

namespace Korimo::Forms::PhoneDetail {

class TfrmPhoneDetail;

// Registers the call-detail window's kind (no menu command, the call-detail tab image, any
// number open).
void RegisterPhoneDetailWindow();

// How a window opened by request is placed; the defaults open it for the user.
struct TPhoneDetailOpening {
    // True: a tab of the main window (with the kind's tab image) when the settings ask for
    // child windows, else a window of its own kept on top; it frees itself when closed.
    // False: neither shown nor given a tab, and the caller's to free (a window built for an
    // export).
    bool Shown = true;
    TfrmPhoneDetail **MySelf = nullptr; // cleared when the window is destroyed
    TPhoneDetailServices Services;
    // Told of the window once it exists, before its report is built; may be empty.
    std::function<void(TfrmPhoneDetail &)> BeforeReport;
};

// Creates a call-detail window captioned with the request's suffix, places it and builds the
// request's report in it. A hidden window whose build fails is freed before the error goes
// on. Null once a shown window has been closed during its build.
QPointer<TfrmPhoneDetail> OpenPhoneDetail(const TPhoneDetailRequest &Request,
                                          const TWindowContext &Context,
                                          TPhoneDetailOpening Opening = {});

} // namespace Korimo::Forms::PhoneDetail
