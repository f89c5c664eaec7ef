#pragma once

#include "import/customloader.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Korimo::Loaders::BeeLine::LandLine_TXT {

// The fixed-width text bill of land lines: one outgoing call per line, the zone in CP866.
class TLoader : public TCustomLoader {
public:
    TLoader();

    // Raises TxException naming the file and line instead of showing the error box; the
    // records delivered before stay delivered.
    void LoadDetail(const QString &FileName) override;
};

// Byte-wise translation of single-byte text between the numbered code pages: 0 Windows,
// 1 DOS (CP866), 2 KOI8, 3 KOI8-U, 4 Windows-1251, 5 ISO 8859-2, 6 Windows-1250. An empty
// text, equal pages or a pair without a table give the text unchanged; bytes from the first
// zero byte on are never changed. Never fails.
QByteArray TranslateCodePage(QByteArrayView Text, quint8 FromCodePage, quint8 ToCodePage);

} // namespace Korimo::Loaders::BeeLine::LandLine_TXT
