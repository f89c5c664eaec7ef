#include "resources/resources.h"

#include <QFile>

// Each area keeps its files in a folder of its own with one <area>.qrc whose prefixes are the
// resource types ("/FILES", "/BITMAP", ...) and whose aliases are the resource names, e.g.
//   <qresource prefix="/FILES"><file alias="PHONE_CODES">phone_codes.zip</file></qresource>
// and adds the line TARVEXA_RESOURCE(<area>) below: a resource file in a static library is
// linked in only when something refers to it.
#define TARVEXA_RESOURCE(area)                                                                     \
    int qInitResources_##area();                                                                   \
    static const int tarvexaResource_##area = qInitResources_##area();

namespace Korimo::Resources {

void Init() {
    // The resource files register when this unit is loaded; calling Init links it in.
}

QString Path(const QString &name, const QString &type) {
    return QStringLiteral(":/") + (type.isEmpty() ? QStringLiteral("FILES") : type) +
           QLatin1Char('/') + name;
}

bool Read(const QString &name, const QString &type, QByteArray &bytes) {
    Init();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/')))
        return false;
    QFile file(Path(name, type));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace Korimo::Resources
