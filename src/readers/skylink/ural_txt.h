#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Skylink::Ural_TXT {

// The Yekaterinburg tab-separated call list, one call a line of nine fields; it parses with
// the separators in force. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The expression of a call line.
const QString &CallLineExpression();
// The groups 0 .. 9 of a call line as its expression finds them in a line without
// surrogates: the texts before each of the first eight tabs and the rest after them; false
// for a line of fewer tabs.
bool SplitCallLine(QStringView line, QStringView (&groups)[10]);

// The bytes of a quantity that names a volume unit ("кб" or "kb" in any letter case): the
// number before the unit, ',' read as '.', parsed with the separators in force, in kilobytes;
// false for a quantity that names none. A number that does not parse raises TxException.
bool TrafficVolume(QStringView Quantity, quint32 &Bytes);
// The same at once for a quantity of digits, maybe ',' and digits, and the unit right after
// them; false for any other quantity (which then takes TrafficVolume).
bool PlainTrafficVolume(QStringView Quantity, quint32 &Bytes);

} // namespace Korimo::Loaders::Skylink::Ural_TXT
