#include "reports/phonedetailregistration.h"

#include "reports/phonedetail.h"
#include "shell/windowtable.h"

namespace Korimo::Forms::PhoneDetail {

void RegisterPhoneDetailWindow() {
    TWindowKind kind;
    kind.Id = PhoneDetailWindowId();
    kind.MenuPlace = TMenuPlace::None;
    kind.MenuCaption = QStringLiteral("Детализация");
    kind.TabImage = 3;
    kind.Single = false;
    kind.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new TfrmPhoneDetail(Context, Owner);
    };
    TWindowTable::Register(std::move(kind));
}

} // namespace Korimo::Forms::PhoneDetail
