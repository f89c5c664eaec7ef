#include "platform/browser/webbrowser.h"

#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace Platform {

class TWebBrowser::TPrivate {
public:
    QWebEngineView *View = nullptr;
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
    d->View = new QWebEngineView(this);
    layout->addWidget(d->View);
    setFocusProxy(d->View);

    QWebEnginePage *page = d->View->page();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            d->Stopped = false;
            d->Progress = 0;
            d->LoadText = QStringLiteral("Открывается страница ") +
                          info.url().toDisplayString(QUrl::RemoveUserInfo);
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT ProgressChange(0, 100);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            d->LoadText = QStringLiteral("Готово");
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT DocumentComplete(info.url(), true);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (!d->Stopped)
                d->LoadText = QStringLiteral("Страница не загружена");
            Q_EMIT StatusTextChange(d->StatusText());
            Q_EMIT DocumentComplete(info.url(), false);
            break;
        }
    });
    connect(d->View, &QWebEngineView::loadProgress, this, [this](int progress) {
        d->Progress = progress;
        Q_EMIT ProgressChange(progress, 100);
    });
    connect(d->View, &QWebEngineView::titleChanged, this,
            [this](const QString &title) { Q_EMIT TitleChange(title); });
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
        d->HoveredLink = url;
        Q_EMIT StatusTextChange(d->StatusText());
    });
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const QUrl &Url) {
    d->HoveredLink.clear();
    d->View->load(Url);
}

void TWebBrowser::LoadBlank() {
    d->View->setUrl(QUrl(QStringLiteral("about:blank")));
}

void TWebBrowser::Stop() {
    const bool busy = Busy();
    d->View->stop();
    if (busy) {
        d->Stopped = true;
        d->LoadText = QStringLiteral("Загрузка остановлена");
        Q_EMIT StatusTextChange(d->StatusText());
    }
}

bool TWebBrowser::Busy() const {
    return !d->Stopped && d->View->page()->isLoading();
}

QString TWebBrowser::StatusText() const {
    return d->StatusText();
}

QString TWebBrowser::Title() const {
    return d->View->title();
}

QUrl TWebBrowser::LocationURL() const {
    return d->View->url();
}

int TWebBrowser::Progress() const {
    return d->Progress;
}

} // namespace Platform
