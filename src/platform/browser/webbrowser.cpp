/*
 * Hosts a view made by the engine module inside a plain widget and turns the view's callbacks into
 * Qt signals. The constructor loads the module and hands the view a set of lambdas; these store
 * the load state in TPrivate before they emit, so a slot that reads StatusText() or Progress()
 * gets the new values. Requests go the other way, straight to the view, and without a view they
 * load nothing.
 */
#include "platform/browser/webbrowser.h"

#include "platform/browser/webengine.h"
#include "platform/browser/webview.h"

#include <QVBoxLayout>

namespace Platform {

class TWebBrowser::TPrivate {
public:
    // Null when the engine module could not be loaded.
    IWebView *View = nullptr;
    // Stop was called; the engine ends the load on its own time.
    bool Stopped = false;
    int Progress = 0;
    // What the load says; a link under the mouse shows over it.
    QString LoadText;
    QString HoveredLink;

    QString StatusText() const { return HoveredLink.isEmpty() ? LoadText : HoveredLink; }
};

TWebBrowser::TWebBrowser(QWidget *parent) : QWidget(parent), d(std::make_unique<TPrivate>()) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Leaving here keeps View null and the layout empty, which is why the methods below test View
    // before they use it.
    if (!WebEngine::Load())
        return;

    TWebViewEvents events;
    events.Loading = [this](TWebLoadStatus status, const QUrl &url) {
        switch (status) {
        case TWebLoadStatus::Started:
            d->Stopped = false;
            d->Progress = 0;
            d->LoadText =
                QStringLiteral("Открывается страница ") + url.toDisplayString(QUrl::RemoveUserInfo);
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT ProgressChange(0, 100);
            break;
        case TWebLoadStatus::Succeeded:
            d->LoadText = QStringLiteral("Готово");
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT DocumentComplete(url, true);
            break;
        case TWebLoadStatus::Stopped:
        case TWebLoadStatus::Failed:
            // The flag decides, not the status: after Stop() its own text stays, and a load that
            // ended by itself gets this one.
            if (!d->Stopped)
                d->LoadText = QStringLiteral("Страница не загружена");
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT DocumentComplete(url, false);
            break;
        }
    };
    events.Progress = [this](int progress) {
        d->Progress = progress;
        Q_EMIT ProgressChange(progress, 100);
    };
    events.TitleChanged = [this](const QString &title) { Q_EMIT TitleChange(title); };
    events.LinkHovered = [this](const QString &url) {
        d->HoveredLink = url;
        Q_EMIT StatusTextChange(d->StatusText());
    };
    d->View = WebEngine::CreateWebView()(this, events);
    layout->addWidget(d->View->Widget());
    setFocusProxy(d->View->Widget());
}

// Left to QWidget, the child view would be deleted only after d is gone, and a late callback would
// use freed state.
TWebBrowser::~TWebBrowser() {
    // The view goes while what it reports to is still here.
    if (d->View)
        delete d->View->Widget();
}

bool TWebBrowser::HasView() const {
    return d->View != nullptr;
}

void TWebBrowser::Navigate(const QUrl &Url) {
    // StatusText() prefers the hovered link, so one left from the old page would hide the new
    // load's text.
    d->HoveredLink.clear();
    if (d->View)
        d->View->Load(Url);
}

void TWebBrowser::LoadBlank() {
    if (d->View)
        d->View->Load(QUrl(QStringLiteral("about:blank")));
}

void TWebBrowser::Stop() {
    // Asked before the view is told to stop, since Busy() depends on the view's Loading(), which
    // the stop may change.
    const bool busy = Busy();
    if (d->View)
        d->View->Stop();
    if (busy) {
        d->Stopped = true;
        d->LoadText = QStringLiteral("Загрузка остановлена");
        Q_EMIT StatusTextChange(d->StatusText());
    }
}

bool TWebBrowser::Busy() const {
    return d->View && !d->Stopped && d->View->Loading();
}

QString TWebBrowser::StatusText() const {
    return d->StatusText();
}

QString TWebBrowser::Title() const {
    return d->View ? d->View->Title() : QString();
}

QUrl TWebBrowser::LocationURL() const {
    return d->View ? d->View->Url() : QUrl();
}

int TWebBrowser::Progress() const {
    return d->Progress;
}

} // namespace Platform
