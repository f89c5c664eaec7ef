#pragma once

#include "import/customloader.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace Platform {
class TXmlDocument;
} // namespace Platform

namespace Korimo::Loaders::Rostelecom::XML {

// The call-detail XML bill: the MTRDATA elements under USER_ID's first VENDORS and its later
// siblings. Reads the processing flag once, after the document is open; every error leaves
// LoadDetail.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;

private:
    // The attributes of a call (null when absent) in the order the reader reads them; Phone
    // and Zone, when not null, are its phone and zone made before.
    void LoadCall(const QByteArrayView *Values, const QString *Phone, const QString *Zone,
                  int Percent);
};

// Files up to this size are parsed on the calling thread.
constexpr qint64 DirectLoadLimit = 1048576;

// Fills Document from the file. A larger file than DirectLoadLimit is parsed on a worker
// thread while this thread shows the program's memory use in a progress (no stop) and keeps
// processing events every 50 ms; the parser's error is raised here either way.
void OpenXmlDocument(const QString &FileName, Platform::TXmlDocument &Document);
// The same for any reading of the file: Open runs on the calling thread for a small file, on
// the worker for a larger one, and its error is raised here either way.
void OpenXmlDocument(const QString &FileName, const std::function<void()> &Open);

} // namespace Korimo::Loaders::Rostelecom::XML
