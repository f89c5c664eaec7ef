#pragma once

#include <QString>
#include <QStringView>

namespace Korimo::Loaders::Rostelecom::HTML {

// The call row layouts of the HTML bill.
enum class TRowLayout { A, B, C };

// The layout's expression.
QString RowExpression(TRowLayout Layout);

// Groups 1 .. 7 (C: 1 .. 6) of a row, as views of its line.
struct TRowGroups {
    QStringView Group[8];
};

// The layout's expression matched along the first choice of each of its lazy parts, in the
// order the expression engine tries them; a choice is passed over only where nothing after
// it could match. True: the line matches with these groups, as the engine finds them. False
// says nothing: a later choice may still match.
bool FirstChoiceRow(TRowLayout Layout, QStringView Line, TRowGroups &Groups);

// Which call layouts a line may match, from the marks each must hold: all three begin with
// "<td"; A holds six "</td><td", C four, B one and "<td/><td". A line without them never
// reaches the layout's expression.
struct TLayouts {
    bool A = false, B = false, C = false;
};

// What one pass over a line finds: whether it holds the header's words "абонент Тел" and the
// total's "Всего по абоненту:<" (as FindText finds them) and the layouts it may match: on a
// line that begins with "<td", the marks counted from its fourth character.
struct TLineMarks {
    bool Header = false, Total = false;
    TLayouts May;
};

TLineMarks LineMarks(QStringView Line);

} // namespace Korimo::Loaders::Rostelecom::HTML
