#include "readers/other/mtt800_txt_var_2.h"

#include "readers/other/mtt800_common.h"

namespace Korimo::Loaders::Other::MTT800_TXT_var_2 {

// The filter in pairs of description and pattern, as the open dialog reads it.
TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("МТТ-800 (вариант 2)"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    MTT800_Common::LoadDetail(*this, CallRec(), FileName, true);
}

} // namespace Korimo::Loaders::Other::MTT800_TXT_var_2
