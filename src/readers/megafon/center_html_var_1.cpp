/*
 * Reads an operator's HTML page line by line and turns it into charge records and call records.
 * LoadDetail drives the work: a heading line sets the phone number, which stays in force for the
 * lines after it, charge lines are matched by expressions, and a line holding a call time is cut
 * into cells. The cells are reduced to one of two layouts, eight or nine, before they are read by
 * index. The helpers then convert them into one record, reused for each call and handed over
 * through LoadCallBack. A value that a helper rejects raises an exception, which LoadDetail
 * catches and reports, ending the file.
 */
#include "readers/megafon/center_html_var_1.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/megafon/tagmarks.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

#include <limits>

namespace Korimo::Loaders::Megafon::Center_HTML_var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString Nbsp = QStringLiteral("&nbsp;");

// A cell holding just "&nbsp;" comes out empty, which LoadDetail relies on to leave the brackets
// out of the service name.
QString WithoutNbsp(QStringView v) {
    QString s = v.toString();
    if (FindChar(v, u'&') >= 0)
        s.remove(Nbsp, Qt::CaseInsensitive);
    return s;
}

// Every "<br>" in any letter case becomes a blank.
void ReplaceBreaks(QString &row) {
    if (FindChar(row, u'b') < 0 && FindChar(row, u'B') < 0)
        return;
    // Subtracting 32 turns an ASCII small letter into its capital: 'b' is 98 and 'B' is 66.
    const auto is = [&row](qsizetype i, char lower) {
        return row[i].unicode() == char16_t(lower) || row[i].unicode() == char16_t(lower - 32);
    };
    // The bound keeps row[at + 3] inside the text. The search goes on at at + 1 after a
    // replacement too, because the four characters have shrunk to the single blank at that
    // position.
    for (qsizetype at = FindChar(row, u'<'); at >= 0 && at + 3 < row.size();
         at = FindChar(row, u'<', at + 1)) {
        if (is(at + 1, 'b') && is(at + 2, 'r') && row[at + 3] == QLatin1Char('>'))
            row.replace(at, 4, QLatin1Char(' '));
    }
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// ">dd.dd.dddd " then h or hh, ":mm:ss<", the ">" at p.
bool CallTimeAt(QStringView t, qsizetype p) {
    // Reads t without a bounds check, so the caller must first make sure that i + n lies inside
    // the text.
    const auto digits = [&t](qsizetype i, qsizetype n) {
        for (qsizetype k = i; k < i + n; ++k)
            if (!IsDigit(t[k]))
                return false;
        return true;
    };
    const auto is = [&t](qsizetype i, char c) { return t[i] == QLatin1Char(c); };
    // The shortest match, with a one-digit hour, is 20 characters long from ">" to "<", so this
    // test must come first: it covers the fixed offsets read after it.
    if (p + 20 > t.size() || !digits(p + 1, 2) || !is(p + 3, '.') || !digits(p + 4, 2) ||
        !is(p + 6, '.') || !digits(p + 7, 4) || !is(p + 11, ' ') || !digits(p + 12, 1))
        return false;
    // With a one-digit hour the first colon is at p + 13, with a two-digit hour at p + 14. The
    // longer form needs 21 characters, which is why the length is tested again for each h.
    for (const qsizetype h : {p + 13, p + 14}) { // where the hour ends
        if (h == p + 14 && !digits(p + 13, 1))
            break;
        if (h + 7 <= t.size() && is(h, ':') && digits(h + 1, 2) && is(h + 3, ':') &&
            digits(h + 4, 2) && is(h + 6, '<'))
            return true;
    }
    return false;
}

// ">(\d{2}\.\d{2}\.\d{4}\ \d{1,2}:\d{2}:\d{2})<" somewhere in the line.
bool HoldsCallRow(QStringView t) {
    for (qsizetype p = FindChar(t, u'>'); p >= 0; p = FindChar(t, u'>', p + 1))
        if (CallTimeAt(t, p))
            return true;
    return false;
}

// "<br>" in any letter case at p.
bool BreakAt(QStringView t, qsizetype p) {
    const auto is = [&t](qsizetype i, char lower) {
        return t[i].unicode() == char16_t(lower) || t[i].unicode() == char16_t(lower - 32);
    };
    // The character at p itself is not looked at; the caller passes the position of a "<". The
    // length test comes first and guards the reads after it.
    return p + 3 < t.size() && is(p + 1, 'b') && is(p + 2, 'r') && t[p + 3] == QLatin1Char('>');
}

// 18 and 16 cells keep every second cell (and, of 18, the last); 10 ending in "&nbsp;" lose it.
void NormaliseCells(TCells &cells) {
    // Kept cell k is original cell 2k. From 18 cells come 0, 2, ... 16 and then 17, ten in all;
    // from 16 come 0, 2, ... 14, eight in all.
    if (cells.size() == 18 || cells.size() == 16) {
        TCells kept{cells[0]};
        const int moved = cells.size() == 18 ? 8 : 7;
        for (int k = 1; k <= moved; ++k)
            kept << cells[2 * k];
        if (cells.size() == 18)
            kept << cells.last();
        cells = kept;
    }
    // Must follow the reduction above, since 18 cells arrive here as ten. Ten cells with any other
    // last cell fall through to the exception.
    if (cells.size() == 10 && cells.last() == Nbsp)
        cells.removeLast();
    // LoadDetail tells the two layouts apart by this count and reads up to cells[8] or cells[7]
    // without further checks.
    if (cells.size() != 9 && cells.size() != 8)
        throw TxException(QStringLiteral("Не удалось определить формат звонка"),
                          {QStringLiteral("{D8DB56D2-756E-428A-8A6F-6FCB3E450633}")});
}

// The non-empty groups of ">(.*?)<" applied from the start and again after each match: the
// text from a ">" to the first "<" after it, the search going on after that "<".
void AppendCells(QStringView row, TCells &cells) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = FindChar(row, u'>', from);
        if (open < 0)
            return;
        const qsizetype close = FindChar(row, u'<', open + 1);
        if (close < 0)
            return;
        // Neighbouring tags, as in "</td><td>", enclose nothing and give no cell. So
        // "<td>a</td><td>b</td>" gives "a" and "b", and an empty table cell shifts the indexes of
        // those after it.
        if (close > open + 1)
            cells << row.sliced(open + 1, close - open - 1);
        from = close + 1;
    }
}

// Minutes (any unit but "Секунда") of plain money, read in place; false where ParseDuration
// must read the text itself (and may raise).
bool PlainMinutes(QStringView Value, QStringView Unit, quint32 &Seconds) {
    // Seconds is written only when the result is true. A value of 1.5 gives 90; a fraction of a
    // second is cut off.
    Rtl::Currency amount;
    if (Unit == QStringLiteral("Секунда") || !PlainFields::Money(Value, amount))
        return false;
    const qint64 v = (amount * Rtl::Currency::FromUnits(60)).Trunc();
    // A negative amount or one beyond 32 bits is not converted here but left to ParseDuration.
    if (v < 0 || v > qint64(std::numeric_limits<quint32>::max()))
        return false;
    Seconds = quint32(v);
    return true;
}

} // namespace

// The character-by-character way, which also handles breaks. The call time is looked for in the
// untouched Line, so Row is filled only for a call row. The slices put into Cells view Row, which
// must therefore stay unchanged while they are used.
bool CallRowCellsPlain(QStringView Line, QString &Row, TCells &Cells) {
    Cells.clear();
    if (!HoldsCallRow(Line))
        return false;
    Row = Line.toString();
    ReplaceBreaks(Row);
    AppendCells(Row, Cells);
    return true;
}

// Gives the same cells as CallRowCellsPlain but finds the brackets through bit marks. Row is
// filled only when the plain way is taken; otherwise the slices view Line itself, so the caller
// must keep both texts unchanged until it has finished with the cells. On false, Cells is empty.
bool CallRowCells(QStringView Line, QString &Row, TCells &Cells) {
    TMarks marks;
    if (!marks.Find(Line))
        return CallRowCellsPlain(Line, Row, Cells);
    Cells.clear();
    qsizetype p = marks.Next(marks.Gt, 0);
    while (p >= 0 && !CallTimeAt(Line, p))
        p = marks.Next(marks.Gt, p + 1);
    if (p < 0)
        return false;
    // A break needs the plain way: its "<" would end the cell too early, and a slice of Line
    // cannot show a blank in place of the tag.
    if (marks.B)
        for (p = marks.Next(marks.Lt, 0); p >= 0; p = marks.Next(marks.Lt, p + 1))
            if (BreakAt(Line, p))
                return CallRowCellsPlain(Line, Row, Cells);
    // Each cell from a ">" to the first "<" after it; the next ">" is looked for after that.
    // The marks are taken in order, one word of bits at a time.
    bool open = false;
    qsizetype from = 0;
    // The state in open and from carries over from word to word, so a cell may start in one group
    // of 64 characters and end in another.
    for (qsizetype w = 0; w < marks.Words; ++w) {
        const quint64 gt = marks.Gt[w];
        // Both kinds of bracket are merged so that they come up in text order; m &= m - 1 clears
        // the lowest set bit, the one just handled.
        for (quint64 m = marks.Lt[w] | gt; m != 0; m &= m - 1) {
            const int b = __builtin_ctzll(m);
            // Each word covers 64 characters: bit 5 of word 2 is position 133.
            const qsizetype at = (w << 6) + b;
            const bool isGt = (gt >> b) & 1;
            // Outside a cell only a ">" opens one. Inside a cell a further ">" is ignored and
            // stays part of the text, as in AppendCells.
            if (!open) {
                open = isGt;
                from = at + 1;
            } else if (!isGt) {
                if (at > from)
                    Cells << Line.sliced(from, at - from);
                open = false;
            }
        }
    }
    // A cell still open at the end of the line is dropped, as AppendCells does when it finds no
    // closing "<".
    return true;
}

QString ParseCallDateTime(QStringView Text) {
    QString out;
    ParseCallDateTime(Text, out);
    return out;
}

void ParseCallDateTime(QStringView Text, QString &Out) {
    const auto fail = [&Text](const char *guid) {
        return TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                      {Rtl::OutsideText(Text.toString())},
                                      {QString::fromLatin1(guid)});
    };
    // 18 characters: a "0" goes before the 12th, so that the text has 19.
    const bool pad = Text.size() == 18;
    if (!pad && Text.size() != 19)
        throw fail("{115CA43C-E4AC-402E-BD02-D8FDC5344CD5}");
    // Gives character i of the 19-character form without building it: in a short text index 11 is
    // the added "0" and later indexes are moved back by one.
    const auto at = [&Text, pad](qsizetype i) {
        return !pad || i < 11 ? Text[i] : (i == 11 ? QLatin1Char('0') : Text[i - 1]);
    };
    // Characters 7-10, 4-5, 1-2, 12-13, 15-16 and 18-19 of the 19.
    static const qsizetype picks[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    char16_t digits[14];
    for (int k = 0; k < 14; ++k)
        digits[k] = at(picks[k]).unicode();
    // Fourteen ASCII digits are always a 64-bit integer.
    bool plain = true;
    for (const char16_t c : digits)
        plain = plain && c >= u'0' && c <= u'9';
    qint64 value = 0;
    // The number serves only as a test for texts that are not all ASCII digits; the characters
    // themselves are what goes into Out.
    if (!plain && !Rtl::TryStrToInt64(QStringView(digits, 14).toString(), value))
        throw fail("{C69AEED9-1D0F-431E-80A1-FF78E876261D}");
    Korimo::Types::SetText(Out, QStringView(digits, 14));
}

// Any other code, an empty one included, counts as incoming.
QString ServiceToDirection(QStringView Code) {
    return Code == QLatin1String("1") || Code == QLatin1String("01") ||
                   Code == QLatin1String("5") || Code == QLatin1String("05")
               ? CC::DIR_OUT
               : CC::DIR_IN;
}

// The order of the tests is the precedence: a known unit decides first, then the letter, then the
// code. So "Штуки" with the letter "G" is still an SMS. The texts are compared exactly, with no
// "&nbsp;" removed.
QString ServiceToServicePrep(QStringView Code, QStringView Letter, QStringView Unit) {
    if (Unit == QStringLiteral("Минута") || Unit == QStringLiteral("Минуты"))
        return CC::SP_CALL;
    if (Unit == QStringLiteral("Мегабайт") || Unit == QStringLiteral("Килобайт"))
        return CC::SP_INTERNET;
    if (Unit == QStringLiteral("Штуки"))
        return CC::SP_SMS;
    if (Letter == QLatin1String("S"))
        return CC::SP_SMS;
    if (Letter == QLatin1String("G") || Letter == QLatin1String("D"))
        return CC::SP_INTERNET;
    if (Code == QLatin1String("4") || Code == QLatin1String("5"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

// Seconds are read as a whole number; any other unit is taken as minutes, with the factor 60.
// Whatever exception the conversion raises is replaced by one that quotes the value.
quint32 ParseDuration(const QString &Value, QStringView Unit) {
    try {
        if (Unit == QStringLiteral("Секунда"))
            return FieldRoutines::IntegerDuration(Value);
        return FieldRoutines::ScaledDuration(PlainFields::Cost(Value), 60, Value);
    } catch (const std::exception &) {
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Value)}, {QStringLiteral("{DFE82D8B-F910-437D-9AC9-A1FC369D4528}")});
    }
}

// The factors turn megabytes and kilobytes into bytes. A failed conversion is swallowed so that it
// ends in the same exception as an unknown unit, which can get here when the letter "G" or "D"
// chose the service.
quint32 ParseTrafficVolume(const QString &Value, QStringView Unit) {
    try {
        if (Unit == QStringLiteral("Мегабайт"))
            return FieldRoutines::ScaledDuration(PlainFields::Cost(Value), 1048576, Value);
        if (Unit == QStringLiteral("Килобайт"))
            return FieldRoutines::ScaledDuration(PlainFields::Cost(Value), 1024, Value);
    } catch (const std::exception &) {
    }
    throw TxException::CreateFmt(
        QStringLiteral("Неправильное значение \"Мегабайт\" или \"Килобайт\". Получили: %s, %s "),
        {Rtl::OutsideText(Value), Rtl::OutsideText(Unit.toString())},
        {QStringLiteral("{09BEE179-D6D8-405C-98F4-5CC68FB128AD}")});
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Центр (вариант 1)"), QStringLiteral("02.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Declared outside the try block so that the handler can still tell how far the reading got.
    qsizetype i = 0;
    try {
        TRecodedPage page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr header(
            QStringLiteral("Ведомость начислений\\. Телефон.*?>\\+7(\\d{10})<"));
        // Each expression with the text it cannot match without, so that most lines are
        // passed over without a search.
        struct Charge {
            Platform::TRegExpr re;
            QString code;
            QStringMatcher needs;
        };
        // A line is tried against every entry, so it may give more than one record. The lazy ".*?"
        // takes the first decimal number after the text. A new entry's text must hold one of the
        // characters tested for may in the loop below, or its lines are passed over.
        Charge charges[] = {
            {Platform::TRegExpr(QStringLiteral("Ежемесячная абонентская плата.*?(\\d+\\.\\d+)")),
             CC::SP_ABON_PLATA, QStringMatcher(QStringLiteral("Ежемесячная абонентская плата"))},
            {Platform::TRegExpr(QStringLiteral("Абонентская плата.*?(\\d+\\.\\d+)")),
             CC::SP_OTHER_PLATA, QStringMatcher(QStringLiteral("Абонентская плата"))},
            {Platform::TRegExpr(QStringLiteral("\\(абон\\. плата\\).*?(\\d+\\.\\d+)")),
             CC::SP_OTHER_PLATA, QStringMatcher(QStringLiteral("(абон. плата)"))},
            {Platform::TRegExpr(QStringLiteral("Прочие.*?(\\d+\\.\\d+)")), CC::SP_OTHER_PLATA,
             QStringMatcher(QStringLiteral("Прочие"))},
            {Platform::TRegExpr(QStringLiteral(">Итого :<.*?(\\d+\\.\\d+)<")), CC::SP_TOTAL_PLATA,
             QStringMatcher(QStringLiteral(">Итого :<"))},
        };
        const QStringMatcher headerNeeds(QStringLiteral("Ведомость начислений. Телефон"));
        // Keeps its value until the next heading line; charges and calls before the first heading
        // get an empty number.
        QString phone;
        TCells cells;
        struct ByKind {
            QString letter, code, unit;
            QString direction, service, prep;
        };
        PlainFields::TMemo<ByKind> kinds;
        TCallRec &rec = CallRec();
        QString row;
        SetLoadPercent(0);
        QString line;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            // Each text the header and charges need holds one of these characters.
            const bool may = HoldsAnyChar(line, u"ВЕА(ПИ");
            if (may && headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1);
            if (phone.size() > 10)
                phone.truncate(10);
            for (Charge &c : charges) {
                if (may && c.needs.indexIn(line) >= 0 && c.re.Exec(line))
                    LoadPlataRecord(phone, c.code, QString(),
                                    CommonMethods::MyStrToCurr(c.re.Match(1)), LoadPercent());
            }
            // Only the call part is skipped here; the heading and charges of the same line have
            // been handled already.
            if (!CallRowCells(line, row, cells))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            NormaliseCells(cells);
            SetText(rec.PhoneNum, phone);
            ParseCallDateTime(cells[0], rec.CallDateTime);
            SetText(rec.Abonent, cells[1]);
            SetText(rec.AbonentPrep, cells[1]);
            // Only Abonent has "&nbsp;" turned into blanks; AbonentPrep keeps the cell as it
            // stands.
            if (FindChar(cells[1], u'&') >= 0)
                rec.Abonent.replace(Nbsp, QStringLiteral(" "), Qt::CaseInsensitive);
            // What the code, letter and unit cells give, for the few kinds rows repeat.
            const ByKind &kind = kinds.Get(
                [&cells](const ByKind &k) {
                    // The key must name every cell that the second function reads; a result
                    // depending on another cell would otherwise be reused for the wrong rows.
                    return k.letter == cells[2] && k.code == cells[3] && k.unit == cells[5];
                },
                [&cells] {
                    ByKind k;
                    k.letter = cells[2].toString();
                    k.code = cells[3].toString();
                    k.unit = cells[5].toString();
                    k.direction = ServiceToDirection(cells[3]);
                    const QString code = WithoutNbsp(cells[2]);
                    const QString unit = WithoutNbsp(cells[5]);
                    // The letter "S" with the unit "Штуки" gives "Штуки (S)"; without a letter the
                    // unit stands alone.
                    k.service = code.isEmpty()
                                    ? unit
                                    : unit + QStringLiteral(" (") + code + QLatin1Char(')');
                    k.prep = ServiceToServicePrep(cells[3], cells[2], cells[5]);
                    return k;
                });
            SetText(rec.Direction, kind.direction);
            SetText(rec.Service, kind.service);
            SetText(rec.ServicePrep, kind.prep);
            // The service decides what Duration holds: seconds for a call, bytes for internet
            // traffic, and the plain whole number of the cell for the rest.
            if (rec.ServicePrep == CC::SP_CALL) {
                if (!PlainMinutes(cells[4], cells[5], rec.Duration))
                    rec.Duration = ParseDuration(cells[4].toString(), cells[5]);
            } else if (rec.ServicePrep == CC::SP_INTERNET) {
                rec.Duration = ParseTrafficVolume(cells[4].toString(), cells[5]);
            } else {
                rec.Duration = FieldRoutines::IntegerDuration(cells[4]);
            }
            // Nine cells are a local call with its cost in the last one; eight are a roaming call
            // with its cost in cell 6 and the zone in cell 7. In a row that had 16 cells these two
            // were cells 12 and 14.
            if (cells.size() == 9) {
                rec.Cost = PlainFields::Cost(cells[8]);
                SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            } else {
                rec.Cost = PlainFields::Cost(cells[6]);
                rec.ZonePC = cells[7].toString();
                SetText(rec.local_MG_roum, CC::ZONE_ROUM);
            }
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        // Records already passed to LoadCallBack or LoadPlataRecord are not taken back; the rest
        // of the file is not read.
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Center_HTML_var_1
