// Shared pieces of the fuzz targets: the input as a file, and a dialog handler that answers
// every box silently.
#pragma once

#include "platform/dialogs/dialogs.h"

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
    QStringList OpenFiles(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SaveFile(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &) override { return {}; }
};

// Writes the input to one file of the run and returns its path.
inline QString AsFile(const uint8_t *data, size_t size, const char *name) {
    static QTemporaryDir dir;
    static TSilentDialogs dialogs;
    static const bool installed = (Platform::Dialogs::SetHandler(&dialogs), true);
    (void)installed;
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace FuzzKit
