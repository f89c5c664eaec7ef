#include "readers/megafon/moscow_common.h"

#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/recoding.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/plainfields.h"

#include <QByteArrayView>

#include <utility>
#include <vector>

namespace Korimo::Loaders::Megafon::Moscow {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Platform::TextEncoding;

TLineWindow::TLineWindow(TTextLines &Text, qsizetype Appended, TRecoding Recoding)
    : FText(Text), FRecoding(Recoding), FCount(Text.Count() + Appended) {}

const QString &TLineWindow::Line(qsizetype Index) {
    if (Index < 0 || Index >= FCount)
        return FEmpty;
    while (FNext <= Index) {
        ReadNext(FLines[FNext % Span]);
        ++FNext;
    }
    Q_ASSERT(Index > FNext - 1 - Span);
    return FLines[Index % Span];
}

void TLineWindow::ReadNext(QString &Line) {
    QByteArrayView raw;
    if (!FText.Next(raw)) {
        Line = QString();
        return;
    }
    const TextEncoding encoding = FText.Encoding();
    // In a Windows-1251 reading "Р" is the byte D0 and "С" the byte D1.
    const auto holds = [&raw](char a, char b) {
        for (const char c : raw)
            if (c == a || c == b)
                return true;
        return false;
    };
    // Lines are written into the room of the line they replace.
    switch (FRecoding) {
    case TRecoding::EachLine:
        Recoding::FromUtf8(raw, encoding, Line);
        return;
    case TRecoding::CyrillicLines:
        if (encoding == TextEncoding::Windows1251) {
            if (holds('\xD0', '\xD1'))
                Recoding::FromUtf8(raw, encoding, Line);
            else
                FText.Decode(raw, Line);
        } else {
            FText.Decode(raw, Line);
            if (Recoding::HoldsUtf8Cyrillic(Line))
                Line = Recoding::FromUtf8(Line);
        }
        return;
    case TRecoding::None:
        break;
    }
    FText.Decode(raw, Line);
}

QString FromUtf8IfCyrillic(const QString &Text) {
    return Recoding::HoldsUtf8Cyrillic(Text) ? Recoding::FromUtf8(Text) : Text;
}

void FromUtf8IfCyrillic(QString &Text, QByteArray &Bytes) {
    if (!Recoding::HoldsUtf8Cyrillic(Text))
        return;
    // The Windows-1251 byte of every character as Recoding::FromUtf8 takes it (an unassigned
    // byte's character too); 0 where it has none.
    static const std::vector<unsigned char> bytesOf = [] {
        std::vector<unsigned char> t(0x10000, 0);
        for (int b = 1; b < 256; ++b)
            t[Platform::CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode()] =
                static_cast<unsigned char>(b);
        return t;
    }();
    Bytes.resize(Text.size());
    char *to = Bytes.data();
    for (const QChar c : std::as_const(Text)) {
        const unsigned char b = bytesOf[c.unicode()];
        if (b == 0 && c.unicode() != 0)
            return; // a character without a byte: the text stays
        *to++ = char(b);
    }
    // The bytes' routine gives what the text's gives.
    Recoding::FromUtf8(Bytes, TextEncoding::Windows1251, Text);
}

namespace Scan {

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// [\d|,]
bool IsAmountChar(QChar c) {
    return IsDigit(c) || c == QLatin1Char('|') || c == QLatin1Char(',');
}

// The cell "<shape><" right after the ">" at p, where 'd' is a digit, '?' any character and
// any other character itself.
bool ShapeAt(QStringView t, qsizetype p, const char *shape, qsizetype length) {
    if (p + 1 + length >= t.size() || t[p + 1 + length] != QLatin1Char('<'))
        return false;
    for (qsizetype k = 0; k < length; ++k) {
        const QChar c = t[p + 1 + k];
        if (shape[k] == 'd' ? !IsDigit(c) : shape[k] != '?' && c != QLatin1Char(shape[k]))
            return false;
    }
    return true;
}

bool FirstShape(QStringView t, const char *shape, qsizetype length, QString &group) {
    for (qsizetype p = FindChar(t, u'>'); p >= 0; p = FindChar(t, u'>', p + 1)) {
        if (ShapeAt(t, p, shape, length)) {
            SetText(group, t.mid(p + 1, length));
            return true;
        }
    }
    return false;
}

// The amount cell "([\d|,]+)<" (or "*?" when empty is allowed) right after the ">" at p.
bool AmountAt(QStringView t, qsizetype p, bool allowEmpty, QString &group) {
    qsizetype k = p + 1;
    while (k < t.size() && IsAmountChar(t[k]))
        ++k;
    if (k >= t.size() || t[k] != QLatin1Char('<') || (!allowEmpty && k == p + 1))
        return false;
    SetText(group, t.mid(p + 1, k - p - 1));
    return true;
}

// The first amount cell after a ">" from position from on.
bool AmountFrom(QStringView t, qsizetype from, bool allowEmpty, QString &group) {
    for (qsizetype p = FindChar(t, u'>', from); p >= 0; p = FindChar(t, u'>', p + 1))
        if (AmountAt(t, p, allowEmpty, group))
            return true;
    return false;
}

// The text from after the ">" at p to the first "<" after it.
bool CellAt(QStringView t, qsizetype p, QString &group) {
    if (p < 0)
        return false;
    const qsizetype q = FindChar(t, u'<', p + 1);
    if (q < 0)
        return false;
    SetText(group, t.mid(p + 1, q - p - 1));
    return true;
}

} // namespace

bool TenDigits(QStringView Line, QString &Group) {
    return FirstShape(Line, "dddddddddd", 10, Group);
}

bool Date(QStringView Line, bool Strict, QString &Group) {
    return FirstShape(Line, Strict ? "dd.dd.dddd" : "dd?dd?dddd", 10, Group);
}

bool Time(QStringView Line, QString &Group) {
    return FirstShape(Line, "dd:dd:dd", 8, Group);
}

// A lazy step only goes on to the next "<" or ">": when the nearest one fails, so does every
// later one, and a later start of the match.
bool FirstCell(QStringView Line, QString &Group) {
    return CellAt(Line, FindChar(Line, u'>'), Group);
}

bool FirstCellView(QStringView Line, QStringView &Group) {
    const qsizetype p = FindChar(Line, u'>');
    const qsizetype q = p < 0 ? -1 : FindChar(Line, u'<', p + 1);
    if (q < 0)
        return false;
    Group = Line.sliced(p + 1, q - p - 1);
    return true;
}

bool SecondCell(QStringView Line, QString &Group) {
    const qsizetype first = FindChar(Line, u'>');
    return first >= 0 && CellAt(Line, FindChar(Line, u'>', first + 1), Group);
}

bool Amount(QStringView Line, QString &Group) {
    return AmountFrom(Line, 0, false, Group);
}

bool AmountOrEmpty(QStringView Line, QString &Group) {
    return AmountFrom(Line, 0, true, Group);
}

bool SecondAmount(QStringView Line, QString &Group) {
    const qsizetype first = FindChar(Line, u'>');
    return first >= 0 && AmountFrom(Line, first + 1, false, Group);
}

bool PositionedAmount(QStringView Line, QStringView Marker, QString &Group) {
    const qsizetype n = Marker.size();
    // The part of the marker before its first wildcard, searched for as it is.
    qsizetype literal = Marker.indexOf(QLatin1Char('.'));
    if (literal < 0)
        literal = n;
    const QStringView head = Marker.first(literal);
    for (qsizetype m = Line.indexOf(head); m >= 0 && m + n <= Line.size();
         m = Line.indexOf(head, m + 1)) {
        bool found = true;
        for (qsizetype k = literal; found && k < n; ++k)
            found = Marker[k] == QLatin1Char('.') || Line[m + k] == Marker[k];
        if (!found)
            continue;
        // Only the first place of the marker counts: a later one leaves fewer cells after it.
        const qsizetype first = Line.indexOf(QLatin1Char('>'), m + n);
        return first >= 0 && AmountFrom(Line, first + 1, false, Group);
    }
    return false;
}

} // namespace Scan

quint32 QuantityMinutes(QStringView Cell) {
    qsizetype k = 0;
    bool colon = false;
    while (k < Cell.size() && ((Cell[k] >= u'0' && Cell[k] <= u'9') || Cell[k] == u':')) {
        colon = colon || Cell[k] == u':';
        ++k;
    }
    // The words hold no blank, so the blank after the head is the only place of " шт" or
    // " минут" the routine can find.
    if (k > 0 && k < Cell.size() && Cell[k] == u' ') {
        const QStringView head = Cell.first(k);
        const QStringView word = Cell.sliced(k + 1);
        if (word == u"шт" && !colon && k <= 9) {
            quint32 v = 0;
            for (const QChar c : head)
                v = v * 10 + quint32(c.unicode() - u'0');
            return v;
        }
        if (word == u"минут")
            return FieldRoutines::ParseDurationView(head);
        if (word == u"килобайт")
            return 0;
    }
    return FieldRoutines::ParseQuantityMinutes(Cell.toString());
}

void FillDatedRow(Korimo::Types::TCallRec &Rec, const QString &Phone, const TRowTexts &Row) {
    namespace FR = FieldRoutines;
    using Korimo::Types::TCallRec;
    // The texts set for every call keep their room from call to call.
    Rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                 &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                 &TCallRec::ZoneVTK, &TCallRec::Service, &TCallRec::ServicePrep,
                 &TCallRec::local_MG_roum>();
    SetText(Rec.PhoneNum, Phone);
    FR::ParseCallDateTimeTwoYear(Row.Date, Row.Time, Rec.CallDateTime);
    FR::SetHtmlText(Rec.Abonent, Row.Number, false);
    SetText(Rec.AbonentPrep, QStringView(Rec.Abonent));
    SetText(Rec.Direction, FR::ServiceToDirectionEntityPrefix(Row.Service));
    FR::SetHtmlText(Rec.ZonePC, Row.ZonePC, true);
    FR::SetHtmlText(Rec.ZoneVTK, Row.ZoneVTK, true);
    FR::SetHtmlText(Rec.Service, Row.Service, true);
    // The unit word decides: pieces are messages, kilobytes internet, anything else a call.
    SetText(Rec.ServicePrep, FR::ServiceToServicePrepB(Row.Quantity));
    Rec.Cost = PlainFields::Cost(Row.Cost);
    SetText(Rec.local_MG_roum, FR::ServiceToZonePlain(Row.Service));
    Rec.Duration = FR::ParseQuantityKilobytes(Row.Quantity);
}

void ReadDatedRow(TLineWindow &Lines, qsizetype &Index, TRowTexts &Row) {
    // A text is that of its own line or empty, never one of the row before.
    const auto read = [&](bool (*scan)(QStringView, QString &), QString &text) {
        if (!scan(Lines.Line(Index), text))
            text.clear();
    };
    if (!Scan::Date(Lines.Line(Index), false, Row.Date))
        Row.Date.clear();
    ++Index;
    read(Scan::Time, Row.Time);
    ++Index;
    read(Scan::SecondCell, Row.Service);
    ++Index;
    read(Scan::SecondCell, Row.ZoneVTK);
    ++Index;
    read(Scan::SecondCell, Row.Number);
    ++Index;
    read(Scan::SecondCell, Row.ZonePC);
    ++Index;
    read(Scan::SecondCell, Row.Quantity);
    Index += 2;
    read(Scan::SecondAmount, Row.Cost);
}

} // namespace Korimo::Loaders::Megafon::Moscow
