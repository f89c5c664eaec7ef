/*
 * Sets the reader's name and file filter and leaves all parsing to the shared MTT-800 routine,
 * whose last argument, false, marks the calls as outgoing.
 */
#include "readers/other/mtt800_txt_var_1.h"

#include "readers/other/mtt800_common.h"

namespace Korimo::Loaders::Other::MTT800_TXT_var_1 {

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("МТТ-800 (вариант 1)"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    MTT800_Common::LoadDetail(*this, CallRec(), FileName, false);
}

} // namespace Korimo::Loaders::Other::MTT800_TXT_var_1
