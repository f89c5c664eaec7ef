// The web engine module: a QWebEngineView behind the program's web view interface. Built as a
// shared module of its own and loaded when the first view is wanted (platform/browser).

#include "platform/browser/webview.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

using Platform::TWebLoadStatus;

// The switch has no default case, so a compiler can warn when the engine's enum gains a value.
// Until it is given a case, such a value ends at the last return and counts as Failed.
TWebLoadStatus StatusOf(QWebEngineLoadingInfo::LoadStatus status) {
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return TWebLoadStatus::Started;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return TWebLoadStatus::Succeeded;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return TWebLoadStatus::Stopped;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    return TWebLoadStatus::Failed;
}

// One object is both the Qt widget and the interface, so a caller holding the interface gets the
// widget to lay out from Widget().
class TEngineView final : public QWebEngineView, public Platform::IWebView {
public:
    TEngineView(QWidget *parent, const Platform::TWebViewEvents &events)
        : QWebEngineView(parent), FEvents(events) {
        QWebEnginePage *p = page();
        // Loading and hover signals come from the page, progress and title from the view. The page
        // is the one present at construction, so a page set later would not be listened to. Each
        // callback may be empty and is tested when its signal arrives.
        connect(p, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo &info) {
                    if (FEvents.Loading)
                        FEvents.Loading(StatusOf(info.status()), info.url());
                });
        connect(this, &QWebEngineView::loadProgress, this, [this](int progress) {
            if (FEvents.Progress)
                FEvents.Progress(progress);
        });
        connect(this, &QWebEngineView::titleChanged, this, [this](const QString &title) {
            if (FEvents.TitleChanged)
                FEvents.TitleChanged(title);
        });
        connect(p, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
            if (FEvents.LinkHovered)
                FEvents.LinkHovered(url);
        });
    }
    ~TEngineView() override {
        // Nothing is reported while the view goes.
        FEvents = {};
    }

    QWidget *Widget() override { return this; }
    void Load(const QUrl &Url) override { load(Url); }
    void Stop() override { stop(); }
    bool Loading() const override { return page()->isLoading(); }
    QString Title() const override { return title(); }
    QUrl Url() const override { return url(); }

private:
    Platform::TWebViewEvents FEvents;
};

} // namespace

// C linkage keeps the exported name unmangled, so that a loader can find it by name.
extern "C" Q_DECL_EXPORT Platform::IWebView *
TarvexaCreateWebView(QWidget *Parent, const Platform::TWebViewEvents &Events) {
    // With a parent, Qt deletes the view together with it; with a null Parent no widget owns it.
    return new TEngineView(Parent, Events);
}
