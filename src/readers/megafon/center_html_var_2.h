#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Center_HTML_var_2 {

// The HTML call-detail pages of the Centre branch (variant 2), a layout the Far East branch
// issues too: one call row per line, UTF-8 pages without a byte-order mark recoded. A failure
// is raised as a TxException naming the file and line; no box is shown.
class TLayoutLoader : public TCustomLoader {
public:
    void LoadDetail(const QString &FileName) override;

protected:
    // RaiseGuid names the reader's raise site.
    explicit TLayoutLoader(const QString &RaiseGuid) : FRaiseGuid(RaiseGuid) {}

private:
    QString FRaiseGuid;
};

class TLoader : public TLayoutLoader {
public:
    TLoader();
};

// "O" for the codes "1" and "01", else "I".
QString ServiceToDirection(QStringView Code);
// "Секунда" a call, "Байт" internet, "Штука" a message; anything else a call.
QString ServiceToServicePrep(QStringView Unit);

// The groups of the call-row expression
//   ">(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2})<.*?>.*?>(.*?)<" and eleven times ".*?>(.*?)<"
// found without the engine: groups 1 to 13 in G[1] .. G[13]; false when it does not match.
bool MatchCallRow(QStringView Line, QStringView (&G)[14]);
// The same found one search after another.
bool MatchCallRowPlain(QStringView Line, QStringView (&G)[14]);

} // namespace Korimo::Loaders::Megafon::Center_HTML_var_2
