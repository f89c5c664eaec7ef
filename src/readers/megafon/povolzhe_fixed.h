#pragma once

#include "import/customloader.h"

#include <QList>
#include <QString>

namespace Korimo::Loaders::Megafon::Povolzhe_Fixed {

// A field cut from a call line: 1-based start and length; a length of 0 is no field.
struct TCut {
    int Start = 0;
    int Length = 0;
};

// The columns of one kind of section.
struct TSectionColumns {
    TCut Date, Party, Letter, Code, Duration, Cost, Zone;
};

// A heading text, searched anywhere in a line, and the section kind it opens.
struct THeading {
    QString Text;
    QString Kind;
};

// One fixed-column layout of the Volga call statement.
struct TFixedLayout {
    QString Name, Mask, Filter;
    QList<THeading> Headings;
    // The kind before the first heading.
    QString InitialKind;
    // The phone: false, the 10 characters after the heading text; true, the last 10
    // characters of the trimmed line.
    bool PhoneAtLineEnd = false;
    // Blanks before the date of a call line.
    int DateIndent = 0;
    // A code that is no number counts as 1 (else the conversion error).
    bool LenientCode = false;
    // The duration read as a decimal number, empty as 0 (else as an integer).
    bool DecimalDuration = false;
    // Columns of the "LOCAL" kind and of every other kind.
    TSectionColumns Local, Other;
};

// The reader of one layout; a failure shows the error box with the file name and line.
class TFixedColumnsLoader : public TCustomLoader {
public:
    void LoadDetail(const QString &FileName) override;

protected:
    explicit TFixedColumnsLoader(const TFixedLayout &Layout);

private:
    const TFixedLayout &FLayout;
};

// The three layouts: HTML, MHT (read as raw lines) and plain text.
const TFixedLayout &HtmlLayout();
const TFixedLayout &MhtLayout();
const TFixedLayout &TextLayout();

} // namespace Korimo::Loaders::Megafon::Povolzhe_Fixed
