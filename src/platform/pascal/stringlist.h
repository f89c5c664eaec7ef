#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace Platform::Pascal {

// The script's TStringList: a list of texts with name=value access, delimited text and an
// optional sorted order (duplicates ignored, texts compared without regard to case).
class TStringList {
public:
    int Add(const QString &s);
    void Clear() { FList.clear(); }
    void Delete(int index);
    void Insert(int index, const QString &s);
    int IndexOf(const QString &s) const;
    int Count() const { return int(FList.size()); }
    QString Strings(int index) const;
    void SetStrings(int index, const QString &s);
    // Lines joined by CR LF, each one ended by it.
    QString Text() const;
    void SetText(const QString &text);
    QString CommaText() const;
    void SetCommaText(const QString &text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    // DelimitedText splits at the delimiter only, not at blanks.
    bool StrictDelimiter = false;
    QString Names(int index) const;
    QString Values(const QString &name) const;
    void SetValues(const QString &name, const QString &value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    // A byte-order mark selects the encoding, else Windows-1251. Raises Rtl::Exception
    // (EFOpenError) when the file cannot be read.
    void LoadFromFile(const QString &fileName);
    const QStringList &List() const { return FList; }

private:
    int IndexOfName(const QString &name) const;
    QString Delimited(QChar delimiter) const;
    void SetDelimited(const QString &text, QChar delimiter, bool strict = false);
    void Sort();
    void Check(int index) const;
    QStringList FList;
    bool FSorted = false;
};

} // namespace Platform::Pascal
