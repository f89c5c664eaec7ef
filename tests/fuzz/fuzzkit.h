// Shared pieces of the fuzz targets: the input as a file, a dialog handler that answers
// every box silently, and a load of a file by registered readers.
#pragma once

#include "import/loaderscollection.h"
#include "platform/dialogs/dialogs.h"
#include "readers/loaderregistry.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace FuzzKit {

class TSilentDialogs final : public Platform::IDialogHandler {
public:
    Platform::MsgResult Message(const Platform::MessageRequest &) override {
        return Platform::MsgResult::Ok;
    }
    std::optional<QString> Input(const Platform::InputRequest &) override { return {}; }
    QStringList OpenFiles(const Platform::FileRequest &) override { return OpenAnswer; }
    std::optional<QString> SaveFile(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &) override { return {}; }

    // What every open-file dialog gets (none: cancelled).
    QStringList OpenAnswer;
};

inline TSilentDialogs &Dialogs() {
    static TSilentDialogs dialogs;
    static const bool installed = (Platform::Dialogs::SetHandler(&dialogs), true);
    (void)installed;
    return dialogs;
}

// Writes the input to one file of the run and returns its path.
inline QString AsFile(const uint8_t *data, size_t size, const char *name) {
    static QTemporaryDir dir;
    Dialogs();
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Loads the file with each reader named (display names as registered), handing the records
// to a receiver that reads them; a raised error is an answer like a box. processing, when
// given, is the flag the readers get (true when not).
inline void LoadWith(const QString &path, std::initializer_list<const char *> readers,
                     bool *processing = nullptr) {
    static const Korimo::Loaders::TLoadersCollection collection(
        Korimo::Loaders::RegisteredLoaders());
    for (const char *name : readers) {
        const auto *info = collection.FindLoader(QString::fromUtf8(name));
        if (!info)
            __builtin_trap(); // a target names a reader that is not registered
        bool own = true;
        qint64 seen = 0;
        info->Loader->SetInitProperies(
            processing ? processing : &own, [&](const Korimo::Types::TCallRec *rec, int percent) {
                seen += percent;
                if (rec)
                    seen += rec->Duration + rec->PhoneNum.size() + rec->Cost.Raw() % 7;
            });
        try {
            info->Loader->LoadDetail(path);
        } catch (const std::exception &) {
        }
    }
}

} // namespace FuzzKit
