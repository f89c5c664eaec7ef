#pragma once

#include "import/customloader.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

namespace Korimo::Loaders::Other::Skype_CSV {

// The semicolon-separated call export of one account: a header line, then one outgoing call
// a line. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The reader's expressions as scans, for lines the line matcher keeps from the engine (no
// surrogates, not too long); each finds what its expression finds.
// "\"(\d{2}.\d{2}.\d{4} \d{2}:\d{2})\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);": Groups[0..6] are
// groups 1 to 7.
bool MatchCallLine(QStringView Line, std::array<QStringView, 7> &Groups);
// "(\d+):(\d{2}):(\d{2})" when Count is 3, "(\d+):(\d{2})" when it is 2: the groups.
bool MatchColonParts(QStringView Text, int Count, std::array<QStringView, 3> &Groups);
// A UTF-8 line into Out, in the room it holds, as QString::fromUtf8 decodes it: ASCII and
// two-byte sequences decoded here (the text then holds no surrogates), any other line by the
// library. True when decoded here.
bool DecodeUtf8Line(QByteArrayView Bytes, QString &Out);
// "(\d+)": group 1.
bool MatchDigits(QStringView Text, QStringView &Digits);
// "\s* ([\d|\.]*?)$": group 1.
bool MatchCost(QStringView Text, QStringView &Amount);

} // namespace Korimo::Loaders::Other::Skype_CSV
