#pragma once

// The number lookup window: the lookup page in an embedded browser, its address line and a
// status bar. One window at a time; the next lookup reuses it.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QStatusBar;

namespace Platform {
class TWebBrowser;
}

namespace Korimo::Forms::InnerBrowser {

class TfrmInnerBrowser : public QWidget {
    Q_OBJECT
public:
    // Reads its place from IniSection of the run's settings file, shows itself and loads an
    // empty document. It is freed when closed.
    TfrmInnerBrowser(QWidget *AOwner, const QString &IniSection);
    // Writes "Left", "Top", "Width" and "Height" to its section.
    ~TfrmInnerBrowser() override;

    // The caption becomes ACaption, the address line shows Address as ShownAddress does, and
    // the page is loaded from Address itself.
    void Navigate(const QString &Address, const QString &ACaption);
    // Address with every "txc=" (any case) written as "q=".
    static QString ShownAddress(const QString &Address);

private:
    QLineEdit *edAddress;
    Platform::TWebBrowser *WebBrowser1;
    QStatusBar *StatusBar1;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString FIniSection;
};

// The open lookup window, null when there is none.
extern QPointer<TfrmInnerBrowser> frmInnerBrowser;

} // namespace Korimo::Forms::InnerBrowser
