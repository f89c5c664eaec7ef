/*
 * Loads a telephone numbering plan from Windows-1251 text and tells from it which operator and
 * region a number belongs to. The constructors and CreateFromFile differ only in where the lines
 * come from; LoadPhoneCodes turns them into name lists and number ranges that point into those
 * lists by indexes starting at 1, with 0 for no name. GetRegionOperatorByPhoneNum searches the
 * object's own plan. GetOperator first sorts out internet traffic, short numbers and service
 * names, then searches the plan of the decoder given to SetRunDecoder, so that one has to be set
 * beforehand for operators to be found.
 */
#include "analysis/abcdefdecoder.h"

#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/zip/zip.h"
#include "resources/resources.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace Korimo::Classes::AbcDefDecoder {

namespace {

// The decoder GetOperator searches. It is not owned here: null until SetRunDecoder, and null again
// once that decoder is destroyed.
TAbcDefDecoder *gRunDecoder = nullptr;

const QString PhoneCodesResource = QStringLiteral("PHONE_CODES");

const QString OperInternet = QStringLiteral("oper_internet");
const QString OperUnknown = QStringLiteral("oper_unknown");
const QString OperServicePayed = QStringLiteral("oper_service_payed");
const QString OperServiceFree = QStringLiteral("oper_service_free");
const QString OperCommon = QStringLiteral("oper_common");
const QString OperMts = QStringLiteral("oper_mts");
const QString OperBee = QStringLiteral("oper_bee");
const QString OperMgf = QStringLiteral("oper_mgf");

// Digits only, at least one.
bool IsDigits(QStringView s) {
    // Without this check an empty text would pass the loop below and count as a number.
    if (s.isEmpty())
        return false;
    // Compares with '0' to '9' instead of using isDigit, which also accepts digits of other
    // scripts; ParseUnsigned subtracts '0' and needs exactly these ten.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A non-negative decimal number of digits only that fits in max.
bool ParseUnsigned(QStringView s, quint64 max, quint64 &value) {
    if (!IsDigits(s))
        return false;
    quint64 v = 0;
    for (QChar c : s) {
        const quint64 d = quint64(c.unicode() - '0');
        // Tests before multiplying, so v cannot overflow. With max 25 and v = 2, the digit 5
        // passes, as (25 - 5) / 10 is 2, and 6 fails, as (25 - 6) / 10 is 1. The check of d
        // against max comes first because max - d would wrap around.
        if (d > max || v > (max - d) / 10)
            return false;
        v = v * 10 + d;
    }
    // Assigned only on success; a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

// A 64-bit integer: an optional sign and digits.
bool IsInt64(QStringView s) {
    // A sign alone leaves an empty text, which ParseUnsigned refuses.
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+')))
        s = s.mid(1);
    quint64 v;
    return ParseUnsigned(s, quint64(std::numeric_limits<qint64>::max()), v);
}

// The slashes must stand in the first column; after a leading space the line counts as data.
bool IsComment(const QString &line) {
    return line.startsWith(QLatin1String("//"));
}

// Spaces alone make a line empty too, so such a line ends a section of the plan.
bool IsEmptyLine(const QString &line) {
    return line.trimmed().isEmpty();
}

// Lines of a Windows-1251 text ended by CR LF, LF or CR; a final line end adds no line.
QStringList TextLines(const QByteArray &bytes) {
    const QString text = Platform::CodePage::DecodeAnsi(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF is taken as one line end. Counted as two it would add an empty line after
            // every line, and empty lines separate the plan's sections.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Turns an exception from the unpacking into false, so that a damaged archive is reported by
// LoadPhoneCodes like any other source that cannot be read.
bool FirstEntry(const QByteArray &archive, QByteArray &entry) {
    try {
        entry = Platform::Zip::ExtractFirstEntryFromBytes(archive);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString TAbcDefDecoder::ErrorCaption() {
    return QStringLiteral("Загрузка кодов городов");
}

QString TAbcDefDecoder::ErrorText(int LineNo) {
    return QStringLiteral("Ошибка при загрузке кодов городов на строке: ") +
           QString::number(LineNo);
}

TAbcDefDecoder::TAbcDefDecoder(bool UseCache)
    : TAbcDefDecoder(UseCache, [](QStringList &Lines) {
          return LoadZippedResourceLines(PhoneCodesResource, Lines);
      }) {}

// Capturing the text by reference is enough, because the source is called only while the
// constructor runs and is not stored.
TAbcDefDecoder::TAbcDefDecoder(bool UseCache, const QByteArray &PlanText)
    : TAbcDefDecoder(UseCache, [&PlanText](QStringList &Lines) {
          Lines = TextLines(PlanText);
          return true;
      }) {}

TAbcDefDecoder::TAbcDefDecoder(bool UseCache, const TLinesSource &Source) : FUseCache(UseCache) {
    LoadPhoneCodes(Source);
}

// A file that cannot be opened or unpacked does not give a null pointer: the error is shown and
// the decoder returned has no ranges, so its searches find nothing.
std::unique_ptr<TAbcDefDecoder> TAbcDefDecoder::CreateFromFile(bool UseCache,
                                                               const QString &FileName) {
    return std::unique_ptr<TAbcDefDecoder>(
        new TAbcDefDecoder(UseCache, [&FileName](QStringList &Lines) {
            QFile file(FileName);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            QByteArray bytes = file.readAll();
            // The content decides between archive and plain text, not the file's name.
            if (Platform::Zip::IsZipArchive(bytes)) {
                QByteArray text;
                if (!FirstEntry(bytes, text))
                    return false;
                bytes = text;
            }
            Lines = TextLines(bytes);
            return true;
        }));
}

TAbcDefDecoder::~TAbcDefDecoder() {
    // Clears the shared pointer only if it refers to this object; destroying another decoder must
    // not unset the one in use.
    if (gRunDecoder == this)
        gRunDecoder = nullptr;
}

void TAbcDefDecoder::SetRunDecoder(TAbcDefDecoder *Decoder) {
    gRunDecoder = Decoder;
}

TAbcDefDecoder *TAbcDefDecoder::RunDecoder() {
    return gRunDecoder;
}

bool TAbcDefDecoder::LoadZippedResourceLines(const QString &ResName, QStringList &Lines) {
    QByteArray archive, text;
    if (!Korimo::Resources::Read(ResName, QStringLiteral("FILES"), archive) ||
        !FirstEntry(archive, text))
        return false;
    Lines = TextLines(text);
    return true;
}

// Walks the lines once with a single index through five sections: operators, regions, districts,
// towns, ranges. The order matters, since each range is checked against the sizes of the lists
// read before it. Comment lines are skipped everywhere and do not end a section.
void TAbcDefDecoder::LoadPhoneCodes(const TLinesSource &Source) {
    QStringList lines;
    qsizetype i = 0; // the line being read
    const auto fail = [&i]() { Platform::Dialogs::Error(ErrorText(int(i + 1)), ErrorCaption()); };
    if (!Source(lines)) {
        fail();
        return;
    }
    const qsizetype n = lines.size();

    // Operators, up to an empty line.
    for (; i < n; ++i) {
        const QString &line = lines.at(i);
        if (IsComment(line))
            continue;
        if (IsEmptyLine(line)) {
            // The break skips the loop's own increment. Without this step the next loop would meet
            // the same empty line and take the list of regions as finished.
            ++i;
            break;
        }
        FOperators.append(TOperator{line, QString()});
    }

    // Regions, districts and towns, each list ended by an empty line.
    QStringList *lists[] = {&FReg_Oblast, &FReg_Rayons, &FReg_Towns};
    // Counts the lists already closed. Two empty lines in a row therefore mean an empty list, and
    // after the third separator i stands on the first range.
    int current = 0;
    for (; i < n && current < 3; ++i) {
        const QString &line = lines.at(i);
        if (IsComment(line))
            continue;
        if (IsEmptyLine(line))
            ++current;
        else
            lists[current]->append(line);
    }

    // Ranges, up to the end: fixed columns 1-10, 12-19, 21-24, 26-29, 31-34, 36-39.
    FCodes.reserve(n - i);
    const quint64 int64Max = quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const QString &line = lines.at(i);
        if (IsComment(line))
            continue;
        // Columns count from 1. Beyond the end of a short line the field is empty, which
        // ParseUnsigned refuses, so a cut-off line is an error, and so is an empty line in this
        // section.
        const auto field = [&line](int column, int width) {
            return QStringView(line).mid(column - 1, width).trimmed();
        };
        quint64 first, count, oper, oblast, rayon, town;
        const bool ok =
            ParseUnsigned(field(1, 10), int64Max, first) &&
            ParseUnsigned(field(12, 8), quint64(std::numeric_limits<qint32>::max()), count) &&
            ParseUnsigned(field(21, 4), quint64(FOperators.size()), oper) &&
            ParseUnsigned(field(26, 4), quint64(FReg_Oblast.size()), oblast) &&
            ParseUnsigned(field(31, 4), quint64(FReg_Rayons.size()), rayon) &&
            ParseUnsigned(field(36, 4), quint64(FReg_Towns.size()), town);
        if (!ok) {
            // Loading stops at the first bad line, but the lists and the ranges before it stay in
            // use.
            fail();
            return;
        }
        if (count == 0)
            continue; // holds no number
        TCodeRecord rec;
        rec.aCodeBegin = first;
        // The end is inclusive: 1000 numbers from 9160000000 end at 9160000999.
        rec.aCodeEnd = first + count - 1;
        // The cast loses nothing: a field of four digits is at most 9999.
        rec.aOperatorIdx = quint16(oper);
        rec.aReg_OblastIdx = quint16(oblast);
        rec.aReg_RayonIdx = quint16(rayon);
        rec.aReg_TownIdx = quint16(town);
        FCodes.append(rec);
        // Holds while every range begins after the end of the one before it. After 100-199 and
        // 200-299, a range from 250 clears it for the rest of the load, and FindRange then goes
        // through the ranges one by one.
        FSorted = FCodes.size() == 1 ||
                  (FSorted && rec.aCodeBegin > FCodes.at(FCodes.size() - 2).aCodeEnd);
    }
    // The reserve counted every remaining line, including comments and ranges of no numbers; this
    // gives the surplus back.
    FCodes.squeeze();
}

QString TAbcDefDecoder::NameByIndex(const QStringList &List, quint16 Idx) {
    if (Idx == 0 || Idx > List.size())
        return QString();
    return List.at(Idx - 1);
}

TOperatorRegion TAbcDefDecoder::FillOperatorRegion(const TCodeRecord &Rec) const {
    TOperatorRegion r;
    r.Reg_Oblast = NameByIndex(FReg_Oblast, Rec.aReg_OblastIdx);
    r.Reg_Rayon = NameByIndex(FReg_Rayons, Rec.aReg_RayonIdx);
    r.Reg_Town = NameByIndex(FReg_Towns, Rec.aReg_TownIdx);
    if (Rec.aOperatorIdx > 0 && Rec.aOperatorIdx <= FOperators.size())
        r.OperInfo = FOperators.at(Rec.aOperatorIdx - 1);
    return r;
}

// The pointer returned points into FCodes, which AnswerOf relies on; null means that no range
// holds the number.
const TCodeRecord *TAbcDefDecoder::FindRange(quint64 Number) const {
    if (FSorted) {
        // the last range that begins at or before the number
        auto it =
            std::upper_bound(FCodes.cbegin(), FCodes.cend(), Number,
                             [](quint64 n, const TCodeRecord &r) { return n < r.aCodeBegin; });
        if (it == FCodes.cbegin())
            return nullptr;
        --it;
        // Beginning before the number is not enough, as the plan may have gaps: with 100-199 and
        // 300-399, the number 250 leads to the first range and is refused by its end.
        return Number <= it->aCodeEnd ? &*it : nullptr;
    }
    // Overlapping ranges are possible here, and the first in the order of the plan wins.
    for (const TCodeRecord &r : FCodes)
        if (r.aCodeBegin <= Number && Number <= r.aCodeEnd)
            return &r;
    return nullptr;
}

// Returns false, leaving OperatorRegion untouched, if no range holds the number. An international
// number returns true with a fixed operator name and no region.
bool TAbcDefDecoder::GetRegionOperatorByPhoneNum(const QString &PhoneNum,
                                                 TOperatorRegion &OperatorRegion) {
    const QString key = PhoneNum.right(10);

    // More than ten digits with a prefix other than 7 or 8: an international number.
    if (PhoneNum.size() > 10) {
        QString digits;
        for (QChar c : PhoneNum)
            if (c.isDigit())
                digits.append(c);
        if (digits.size() > 10) {
            // Whatever precedes the last ten digits: twelve digits beginning with 38 give the
            // prefix 38 and count as international. Twelve digits from a 7 to a 0, such as
            // 712345678900, would give 71 and are treated as prefix 7 instead.
            QString prefix = digits.left(digits.size() - 10);
            if (digits.size() == 12 && digits.startsWith(QLatin1Char('7')) &&
                digits.endsWith(QLatin1Char('0')))
                prefix = QStringLiteral("7");
            if (prefix != QLatin1String("7") && prefix != QLatin1String("8")) {
                // Starts from an empty value so that a region left by an earlier call does not
                // remain.
                OperatorRegion = TOperatorRegion();
                OperatorRegion.OperInfo.OperName = QStringLiteral("Международный");
                return true;
            }
        }
    }
    // A search of the sorted plan costs less than keeping every number asked.
    const TCodeRecord *rec = RangeOfTenDigits(key);
    if (!rec)
        return false;
    OperatorRegion = FillOperatorRegion(*rec);
    return true;
}

// Accepts exactly ten digits that are not all zeros; anything else gives null without a search.
const TCodeRecord *TAbcDefDecoder::RangeOfTenDigits(const QString &Number) const {
    quint64 number = 0;
    if (Number.size() != 10 ||
        !ParseUnsigned(Number, quint64(std::numeric_limits<qint64>::max()), number) || number == 0)
        return nullptr;
    return FindRange(number);
}

TOperatorRegionIcon TAbcDefDecoder::AnswerOf(const TCodeRecord &Rec, bool Mobile) {
    // Rec must be an element of this object's FCodes, since its position forms the key. Each range
    // has two keys because Mobile can change the answer: the range at position 2 uses 4 and 5. The
    // cache thus holds at most two answers per range, however many numbers are asked.
    const qsizetype key = (&Rec - FCodes.constData()) * 2 + (Mobile ? 1 : 0);
    if (FUseCache) {
        const auto it = FAnswers.constFind(key);
        if (it != FAnswers.constEnd())
            return *it;
    }
    const TOperatorRegion found = FillOperatorRegion(Rec);
    TOperatorRegionIcon res;
    res.OperName = found.OperInfo.OperName;
    res.icon = found.OperInfo.Icon;
    if ((res.icon == OperMts || res.icon == OperBee || res.icon == OperMgf) && !Mobile) {
        res.OperName += QStringLiteral(" (стац.)");
        res.icon = OperCommon;
    }
    res.Region = found.Reg_Oblast;
    if (!found.Reg_Rayon.isEmpty())
        res.Region += QStringLiteral(", ") + found.Reg_Rayon;
    if (!found.Reg_Town.isEmpty())
        res.Region += QStringLiteral(", ") + found.Reg_Town;
    if (FUseCache)
        FAnswers.insert(key, res);
    return res;
}

// The checks run from the most specific to the plan search, and the first that applies returns.
// INTERNET in ServicePrep decides whatever the number is.
TOperatorRegionIcon TAbcDefDecoder::GetOperator(const QString &OryPhoneNum,
                                                const QString &ServicePrep,
                                                Rtl::Currency CallCost) {
    TOperatorRegionIcon res;
    if (ServicePrep == QLatin1String("INTERNET")) {
        res.OperName = QStringLiteral("Internet");
        res.icon = OperInternet;
        return res;
    }
    if (OryPhoneNum.compare(QLatin1String("UNKNOWN"), Qt::CaseInsensitive) == 0) {
        res.OperName = QStringLiteral("UNKNOWN");
        res.Region = QStringLiteral("UNKNOWN");
        res.icon = OperUnknown;
        return res;
    }

    const qsizetype len = OryPhoneNum.size();
    // Normally the last ten characters. For 712345678900 the correction below takes 1234567890
    // instead; its length check also keeps the index len - 12 from going negative.
    QString tail = OryPhoneNum.right(10);
    // "7" + ten digits + "0": the trailing "0" is dropped
    if (len > 11 && OryPhoneNum.endsWith(QLatin1Char('0')) &&
        OryPhoneNum.at(len - 12) == QLatin1Char('7'))
        tail = OryPhoneNum.mid(len - 11, 10);

    // Any cost other than zero, a negative one included, makes the service a paid one.
    const auto service = [&res, CallCost](const QString &name) {
        res.IsServiceOrShort = true;
        res.OperName = name;
        if (CallCost != Rtl::Currency()) {
            res.icon = OperServicePayed;
            res.OperName += QStringLiteral(" (платный)");
        } else {
            res.icon = OperServiceFree;
        }
    };
    const bool numeric = IsInt64(tail);
    // Two to five characters are never searched in the plan; digits only change the name given.
    if (tail.size() >= 2 && tail.size() <= 5) {
        service(numeric ? QStringLiteral("Короткий номер") : QStringLiteral("Сервисный номер"));
        return res;
    }
    // Longer names such as Bank-Info end here. An empty tail passes on and ends as unknown with an
    // empty name.
    if (!tail.isEmpty() && !numeric) {
        service(QStringLiteral("Сервисный номер"));
        return res;
    }

    // The tail has ten characters at most: never an international number.
    if (const TCodeRecord *rec = gRunDecoder ? gRunDecoder->RangeOfTenDigits(tail) : nullptr) {
        // The answer comes from the run decoder, which also keeps it in its own cache. A leading 9
        // marks the number as mobile.
        const TOperatorRegionIcon found =
            gRunDecoder->AnswerOf(*rec, tail.startsWith(QLatin1Char('9')));
        res.OperName = found.OperName;
        res.icon = found.icon;
        res.Region = found.Region;
    } else {
        // With no range found, the number without its last seven characters stands in for the
        // name: 4951234567 gives 495.
        res.OperName = len > 7 ? OryPhoneNum.left(len - 7) : QString();
        res.icon = OperUnknown;
    }
    return res;
}

} // namespace Korimo::Classes::AbcDefDecoder
