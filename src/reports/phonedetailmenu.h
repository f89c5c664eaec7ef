#pragma once

// The right-click menu of the call-detail window's grids and its commands: the sort of the
// grid clicked, the copy and lookup of the clicked number, the directory change of that number
// and hide zero. The pages open it for their own grids with the number of the clicked row.

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace Platform {
class TADOConnection;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailGridPage;

class TPhoneDetailGridMenu : public QObject {
    Q_OBJECT
public:
    struct THost {
        // The number lookup (the menu's item and the grids' lookup buttons).
        std::function<void(const QString &PhoneNum)> LookUp;
        // "Скрыть с нулевыми затратами" was toggled.
        std::function<void(bool Hide)> HideZero;
        // The directory change of a number (its cleaned ten digits) was stored.
        std::function<void(const QString &PhoneNum10, const QString &PhoneType,
                           const QString &PhoneAlias)>
            PhoneTypeChanged;
    };

    // Reestr (may be null: no directory change) is the connection of the directories.
    TPhoneDetailGridMenu(QWidget &Parent, Platform::TADOConnection *Reestr, THost Host);

    QMenu *PPM_FULL() const { return FMenu; }
    QAction *nSortDesc() const { return FSortDesc; }
    QAction *nSortAsc() const { return FSortAsc; }
    QAction *ppmFull_PhoneAbcdefInfo() const { return FAbcdefInfo; }
    QAction *nHideZero() const { return FHideZero; }
    QAction *ppmFull_CopyAbonentToClipboard() const { return FCopy; }
    QAction *ppmFull_CopyAbonentToClipboard10() const { return FCopy10; }
    QAction *ppmFull_ChangePhoneType() const { return FChangeType; }

    // A right click on a grid of Page: the sort commands act on it from now on.
    void Clicked(TPhoneDetailGridPage &Page) { FClicked = &Page; }
    TPhoneDetailGridPage *ClickedPage() const { return FClicked; }
    // The menu at At with the number items for Number and Number10 (none when empty or the
    // same caption). Without PageCommands the sort and hide-zero items are hidden while open.
    void PopupNumber(const QString &Number, const QString &Number10, const QPoint &At,
                     bool PageCommands = true);
    // The menu at At without the number items.
    void PopupPlain(const QPoint &At);
    // The numbers of the last number menu.
    const QString &CopyToClipboard() const { return FCopyToClipboard; }
    const QString &CopyToClipboard10() const { return FCopyToClipboard10; }
    void LookUp(const QString &PhoneNum) const;

    void nSortDescClick();
    void nSortAscClick();
    void ppmFull_CopyAbonentToClipboardClick(bool Last10);
    void ppmFull_PhoneAbcdefInfoClick();
    void ppmFull_ChangePhoneTypeClick();

private:
    Platform::TADOConnection *FReestr;
    THost FHost;
    QMenu *FMenu = nullptr;
    QAction *FSortDesc = nullptr, *FSortAsc = nullptr, *FAbcdefInfo = nullptr, *FHideZero = nullptr,
            *FCopy = nullptr, *FCopy10 = nullptr, *FChangeType = nullptr;
    TPhoneDetailGridPage *FClicked = nullptr;
    QString FCopyToClipboard, FCopyToClipboard10;
    QMetaObject::Connection FMenuClosed;
};

} // namespace Korimo::Forms::PhoneDetail
