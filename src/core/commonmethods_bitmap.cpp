// Bitmaps from the resources, in a file of their own: only the windows call them, so a
// program that does not links no image library.
#include "core/commonmethods.h"

#include "core/txexception.h"
#include "platform/rtl/exception.h"

#include <QCoreApplication>
#include <QHash>

using Korimo::Classes::Exceptions::TxException;

namespace Korimo::Classes::Common {

namespace {

QHash<QString, QPixmap> &BitmapCache() {
    static QHash<QString, QPixmap> *cache = [] {
        auto *c = new QHash<QString, QPixmap>();
        // Pixmaps must go before the application object does.
        qAddPostRoutine([] { BitmapCache().clear(); });
        return c;
    }();
    return *cache;
}

} // namespace

QPixmap CommonMethods::GetBmpFromResource(const QString &ResName) {
    auto &cache = BitmapCache();
    const auto it = cache.constFind(ResName);
    if (it != cache.constEnd())
        return it.value();
    try {
        QPixmap pixmap;
        if (!pixmap.loadFromData(ResourceToBytes(ResName, QStringLiteral("BITMAP"))))
            throw Rtl::EInvalidOp(QStringLiteral("Bitmap image is not valid"));
        cache.insert(ResName, pixmap);
        return pixmap;
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ресурс: ") + ResName,
                          {QStringLiteral("{8E2648F2-DD09-4977-BBDD-392FDB68E66A}")}, &e);
    }
}

} // namespace Korimo::Classes::Common
