#pragma once

#include "import/customloader.h"

#include <QByteArrayView>
#include <QString>

namespace Korimo::Loaders::Universal::Prepared_TXT {

// The neutral detail format: a tab-separated text whose first line names the fields.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;

    // Trims blanks, then drops one leading apostrophe.
    static QByteArrayView CleanFieldValue(QByteArrayView Value);
    // Date and time texts of the accepted layouts as 14 digits yyyymmddhhnnss; raises
    // TxException for any other text.
    static QString NormalizeDateTime(const QString &Value);
};

} // namespace Korimo::Loaders::Universal::Prepared_TXT
