#pragma once

// What the web engine module makes: one web view behind a plain interface, so that the program
// reaches the engine only through the module loaded when the first view is wanted.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Platform {

enum class TWebLoadStatus { Started, Succeeded, Stopped, Failed };

// What a view reports; any of them may be empty.
struct TWebViewEvents {
    std::function<void(TWebLoadStatus Status, const QUrl &Url)> Loading;
    std::function<void(int Progress)> Progress;
    std::function<void(const QString &Title)> TitleChanged;
    // The link under the mouse, empty when it leaves the link.
    std::function<void(const QString &Url)> LinkHovered;
};

class IWebView {
public:
    virtual ~IWebView() = default;
    // The view's widget, a child of the parent it was made with (which frees it).
    virtual QWidget *Widget() = 0;
    virtual void Load(const QUrl &Url) = 0;
    virtual void Stop() = 0;
    virtual bool Loading() const = 0;
    virtual QString Title() const = 0;
    virtual QUrl Url() const = 0;
};

// The module's one exported routine: a new view, a child of Parent.
using TCreateWebView = IWebView *(*)(QWidget *Parent, const TWebViewEvents &Events);
inline constexpr char kCreateWebViewSymbol[] = "TarvexaCreateWebView";

} // namespace Platform
