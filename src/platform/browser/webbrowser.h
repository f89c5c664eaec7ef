#pragma once

// An embedded web view: navigation, stop, the status text, the load progress and the page's
// title. The web engine lives in a module of its own (webengine.h), loaded with the first view;
// without it the widget stays empty and loads nothing.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace Platform {

class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    // Loads the web engine module if it is not yet loaded.
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // The engine's view was made (the module was loaded).
    bool HasView() const;

    // Loads the address as given.
    void Navigate(const QUrl &Url);
    // An empty document.
    void LoadBlank();
    // Ends the current load; the page keeps what arrived.
    void Stop();

    // A page is being loaded.
    bool Busy() const;
    QString StatusText() const;
    QString Title() const;
    QUrl LocationURL() const;
    // The load progress, 0 to 100.
    int Progress() const;

Q_SIGNALS:
    // The text for a status bar: what is being loaded, "Готово", or the link under the mouse.
    void StatusTextChange(const QString &Text);
    void ProgressChange(int Progress, int ProgressMax);
    void TitleChange(const QString &Text);
    // A load ended (Ok false: it failed or was stopped).
    void DocumentComplete(const QUrl &Url, bool Ok);

private:
    class TPrivate;
    std::unique_ptr<TPrivate> d;
};

} // namespace Platform
