#pragma once

// What the pages of a client are given of the call-detail window: places in front of its
// pages and its page list, and the page shown. The declarations the client pages share.

class QIcon;
class QString;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TWorkbook;
} // namespace Platform

namespace Korimo::Classes::Common {
class IProgress;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailPageHost {
public:
    virtual ~TPhoneDetailPageHost() = default;
    // A new empty page named Name, inserted as page Position under Caption and Icon.
    virtual QWidget &InsertPage(int Position, const QString &Name, const QString &Caption,
                                const QIcon &Icon) = 0;
    // An item of the page list at Position that shows Page; a null Page makes a blank item
    // that cannot be chosen.
    virtual void InsertListItem(int Position, const QString &Text, QWidget *Page) = 0;
    // Chooses the page-list item at Row and shows its page.
    virtual void ShowListRow(int Row) = 0;
    // The page shown, null for none.
    virtual const QWidget *CurrentPage() const = 0;

protected:
    TPhoneDetailPageHost() = default;
    TPhoneDetailPageHost(const TPhoneDetailPageHost &) = default;
    TPhoneDetailPageHost &operator=(const TPhoneDetailPageHost &) = default;
};

} // namespace Korimo::Forms::PhoneDetail
