#pragma once

#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"

#include <QAbstractTableModel>
#include <QAnyStringView>
#include <QStringView>
#include <QVector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include <map>
#include <unordered_map>
#include <utility>
#include <variant>

namespace Platform {

// The rare parts of a cell (buttons, bitmaps, progress bars), kept apart from the common record
// and allocated only for the cells that have one.
struct TCellExtra : TCellAdornment {
    QColor ProgressColor;
    QColor ProgressBackground;
    bool Progress = false;

    bool IsEmpty() const { return !Button && !HasBitmap && !Progress; }
};

struct TCellAttr {
    QColor Background;
    QColor Font;
    std::unique_ptr<TCellExtra> Extra;
    Qt::Alignment Align;
    qint16 FontSize = 0;
    bool HasAlign = false;
    qint8 Bold = -1;
    qint8 Italic = -1;
    bool Wrap = false;
    qint8 Check = -1; // -1 no check box, else its state

    bool Button() const { return Extra && Extra->Button; }
    bool HasBitmap() const { return Extra && Extra->HasBitmap; }
    bool Progress() const { return Extra && Extra->Progress; }
    TCellExtra &ExtraRef() {
        if (!Extra)
            Extra = std::make_unique<TCellExtra>();
        return *Extra;
    }
    void DropEmptyExtra() {
        if (Extra && Extra->IsEmpty())
            Extra.reset();
    }
    bool IsEmpty() const {
        return !Background.isValid() && !Font.isValid() && !HasAlign && Bold < 0 && Italic < 0 &&
               FontSize == 0 && !Wrap && Check < 0 && !Extra;
    }
};

// Grows Dense to hold index Last and moves the entries of Sparse at the new places into it;
// returns how many were moved.
template <typename V, typename M> size_t GrowDense(V &Dense, M &Sparse, size_t Last) {
    const size_t from = Dense.size();
    Dense.resize(Last + 1);
    size_t moved = 0;
    for (size_t k = from; k <= Last && !Sparse.empty(); ++k) {
        const auto it = Sparse.find(int(k));
        if (it != Sparse.end()) {
            Dense[k] = std::move(it->second);
            Sparse.erase(it);
            ++moved;
        }
    }
    return moved;
}

// Records by physical row: rows written from the top, most of them, are kept in one vector;
// far-off or scattered rows (a footer below a million rows drawn from a cell source, one cell in
// ten) on their own. A default record is an absent one.
template <typename T> class TPhysStore {
public:
    bool empty() const { return FDense.empty() && FSparse.empty(); }
    const T *Find(int phys) const {
        if (size_t(phys) < FDense.size()) {
            const T &t = FDense[size_t(phys)];
            return t.IsEmpty() ? nullptr : &t;
        }
        if (FSparse.empty())
            return nullptr;
        const auto it = FSparse.find(phys);
        return it == FSparse.end() ? nullptr : &it->second;
    }
    T *Find(int phys) { return const_cast<T *>(std::as_const(*this).Find(phys)); }
    T &Ref(int phys) {
        const size_t dense = FDense.size();
        if (size_t(phys) < dense) {
            if (FDense[size_t(phys)].IsEmpty())
                ++FUsed;
            return FDense[size_t(phys)];
        }
        // The vector grows while at least a quarter of its records are in use.
        if (size_t(phys) <= dense * 2 + 64 &&
            (size_t(phys) < 64 || (FUsed + 1) * 4 > size_t(phys))) {
            FUsed += 1 + GrowDense(FDense, FSparse, size_t(phys));
            return FDense[size_t(phys)];
        }
        return FSparse[phys];
    }
    void Erase(int phys) {
        if (size_t(phys) < FDense.size())
            FDense[size_t(phys)] = T();
        else if (!FSparse.empty()) {
            FSparse.erase(phys);
        }
    }
    // Drops the record when it has become a default one.
    void DropIfEmpty(int phys) {
        if (size_t(phys) < FDense.size())
            return; // read as absent from now on
        const auto it = FSparse.find(phys);
        if (it != FSparse.end() && it->second.IsEmpty())
            FSparse.erase(it);
    }
    void Clear() {
        FDense.clear();
        FSparse.clear();
        FUsed = 0;
    }
    template <typename F> void ForEach(F &&f) const {
        for (size_t k = 0; k < FDense.size(); ++k)
            if (!FDense[k].IsEmpty())
                f(int(k), FDense[k]);
        for (const auto &[phys, t] : FSparse)
            if (!t.IsEmpty())
                f(phys, t);
    }

private:
    std::vector<T> FDense;
    std::unordered_map<int, T> FSparse;
    // Records of the vector handed out for writing (an estimate: records emptied again stay
    // counted).
    size_t FUsed = 0;
};

// The value objects that the cell routines attach (integer and money), held by value.
struct TValueSlot {
    std::variant<std::monostate, Korimo::Types::TIntCellValue, Korimo::Types::TFloatCellValue> V;
    bool IsEmpty() const { return V.index() == 0; }
    TCellObject *Object() {
        if (auto *i = std::get_if<Korimo::Types::TIntCellValue>(&V))
            return i;
        if (auto *f = std::get_if<Korimo::Types::TFloatCellValue>(&V))
            return f;
        return nullptr;
    }
};

// An object attached to a cell, kept apart from its attributes: a column of sort values takes
// no attribute record per cell.
struct TObjectSlot {
    std::unique_ptr<TCellObject> Object;
    bool IsEmpty() const { return !Object; }
};

// The typed value kept beside a stored text.
struct TDataSlot {
    TCellData D;
    bool IsEmpty() const { return D.IsNone(); }
};

// Blocks of 2 MB and more come straight from the kernel on 2 MB boundaries with huge pages
// asked for, smaller ones from operator new: a column of a million texts is then written with a
// few dozen page faults instead of thousands.
void *BigBlockAllocate(size_t bytes);
void BigBlockFree(void *p, size_t bytes);

template <typename T> struct TBigBlockAllocator {
    using value_type = T;
    TBigBlockAllocator() = default;
    template <typename U> TBigBlockAllocator(const TBigBlockAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(BigBlockAllocate(n * sizeof(T))); }
    void deallocate(T *p, size_t n) { BigBlockFree(p, n * sizeof(T)); }
    template <typename U> bool operator==(const TBigBlockAllocator<U> &) const { return true; }
};

// Copies n UTF-16 units to one byte each; false when any of them is U+0100 or above (the bytes
// are then of no use).
inline bool NarrowLatin1(const char16_t *s, size_t n, uchar *d) {
#ifdef __SSE2__
    // Eight or four units at a time, the last ones overlapping those before.
    const auto latin1 = [](__m128i wide) {
        const __m128i high = _mm_and_si128(wide, _mm_set1_epi16(short(0xFF00)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    };
    if (n >= 8) {
        __m128i wide = _mm_setzero_si128();
        const auto eight = [&](size_t i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            wide = _mm_or_si128(wide, v);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(v, v));
        };
        for (size_t i = 0; i + 8 < n; i += 8)
            eight(i);
        eight(n - 8);
        return latin1(wide);
    }
    if (n >= 4) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s + n - 4));
        const int fa = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        const int fb = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
        std::memcpy(d, &fa, 4);
        std::memcpy(d + n - 4, &fb, 4);
        return latin1(_mm_or_si128(a, b));
    }
#endif
    char16_t any = 0;
    for (size_t i = 0; i < n; ++i) {
        any |= s[i];
        d[i] = uchar(s[i]);
    }
    return any < 0x100;
}

// A growing block of bytes on BigBlockAllocate whose new bytes are left as they are, to be
// written over.
class TByteBlock {
public:
    TByteBlock() = default;
    TByteBlock(TByteBlock &&o) noexcept { swap(o); }
    TByteBlock &operator=(TByteBlock &&o) noexcept {
        TByteBlock(std::move(o)).swap(*this);
        return *this;
    }
    ~TByteBlock() { BigBlockFree(FData, FCapacity); }
    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    uchar *data() { return FData; }
    const uchar *data() const { return FData; }
    uchar operator[](size_t i) const { return FData[i]; }
    void reserve(size_t n) {
        if (n > FCapacity)
            Reallocate(n);
    }
    // Grows the block by n bytes; returns where they begin.
    uchar *Extend(size_t n) {
        if (FCapacity - FSize < n)
            Reallocate(std::max(FSize + n, FCapacity * 2));
        uchar *p = FData + FSize;
        FSize += n;
        return p;
    }
    void Truncate(size_t n) { FSize = std::min(FSize, n); }
    // Where n more bytes would begin when the block has room for them without moving, else
    // null; Commit(n) then makes them part of the block.
    uchar *Spare(size_t n) { return FCapacity - FSize >= n ? FData + FSize : nullptr; }
    void Commit(size_t n) { FSize += n; }
    void swap(TByteBlock &o) noexcept {
        std::swap(FData, o.FData);
        std::swap(FSize, o.FSize);
        std::swap(FCapacity, o.FCapacity);
    }

private:
    void Reallocate(size_t n);

    uchar *FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// The texts of one column by physical row. Texts are kept for the rows written so far from
// the top and, beyond those, only for the cells written: a grid of a million rows whose data
// rows come from a cell source holds no string per row. The texts of the rows from the top are
// copied one after another into one block of bytes, each row holding where its text begins; a
// text whose characters all lie below U+0100 takes one byte a character, any other UTF-16. The
// room of texts overwritten, cut or dropped is reclaimed once it makes up half the block. A view
// handed out lasts until the column is next changed.
class TCellTexts {
public:
    int size() const { return FSize; }
    void resize(int n);
    // The cell's text, Latin-1 or UTF-16; a null view when it has none (an empty text is not
    // null).
    QAnyStringView operator[](int phys) const {
        if (size_t(phys) < FRel.size())
            return View(Entry(size_t(phys)));
        if (!FSparse.empty()) {
            const auto it = FSparse.find(phys);
            if (it != FSparse.end())
                return it->second;
        }
        return {};
    }
    bool IsNull(int phys) const { return operator[](phys).isNull(); }
    // Stores a copy of the text; a null text drops the cell's text.
    void Set(int phys, const QString &text) {
        // The next row from the top, the common case of a grid filled in order.
        const size_t row = size_t(phys);
        if (row == FRel.size() && row < FRel.capacity() && !text.isNull() && FSparse.empty()) {
            if (!AppendShortLatin1(row, text))
                AppendNext(row, text);
            return;
        }
        SetAny(phys, text);
    }
    // Drops the cell's text without storing anything.
    void Erase(int phys);
    // The text as UTF-16: in place when it is kept so, else decoded into kept.
    static QStringView Utf16(QAnyStringView text, QString &kept);

private:
    // A text in the block begins with a head byte:
    //   below 0x80         that many Latin-1 characters follow;
    //   0x80 to 0xBF       (head - 0x80) UTF-16 units follow from the next even offset;
    //   LongLatin1         a 4-byte length, then that many Latin-1 characters;
    //   LongUtf16          a 4-byte length, then that many UTF-16 units from the next even
    //                      offset.
    // A UTF-16 text takes one byte more than its head and units whatever the offset's parity
    // (the pad before or after its units), so its room does not change when it moves.
    static constexpr uchar ShortUtf16 = 0x80;
    static constexpr uchar LongLatin1 = 0xFE;
    static constexpr uchar LongUtf16 = 0xFF;
    static constexpr size_t ShortLatin1Max = 0x7F;
    static constexpr size_t ShortUtf16Max = 0x3F;

    static bool IsLatin1(QStringView text) {
        const char16_t *s = text.utf16();
        char16_t any = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            any |= s[i];
        return any < 0x100;
    }
    void SetAny(int phys, const QString &text);
    // The bytes a text takes in the block.
    static size_t Room(size_t len, bool latin1) {
        if (latin1)
            return len <= ShortLatin1Max ? 1 + len : 5 + len;
        return len <= ShortUtf16Max ? 2 + 2 * len : 6 + 2 * len;
    }
    // The room of the text that begins at offset at.
    size_t RoomAt(size_t at) const;
    QAnyStringView View(quint32 entry) const {
        if (entry == 0)
            return {};
        const size_t at = entry - 1;
        const uchar *p = FBytes.data() + at;
        const uchar head = *p;
        if (head <= ShortLatin1Max)
            return QLatin1StringView(reinterpret_cast<const char *>(p + 1), qsizetype(head));
        if (head < ShortUtf16 + ShortUtf16Max + 1)
            return QStringView(reinterpret_cast<const char16_t *>(p + 1 + ((at + 1) & 1)),
                               qsizetype(head - ShortUtf16));
        quint32 len;
        std::memcpy(&len, p + 1, sizeof len);
        if (head == LongLatin1)
            return QLatin1StringView(reinterpret_cast<const char *>(p + 5), qsizetype(len));
        return QStringView(reinterpret_cast<const char16_t *>(p + 5 + ((at + 5) & 1)),
                           qsizetype(len));
    }
    // Writes the text at p, offset at of its block, which has room for it.
    static void Write(uchar *p, size_t at, QAnyStringView text, bool latin1);
    // Copies the text to the block's end; returns the row's entry.
    quint32 Append(QAnyStringView text, bool latin1);
    // The same for a text not yet known to be Latin-1; adds its room to FLive.
    quint32 AppendText(QStringView text);
    // Appends row, the next one, with its text.
    void AppendNext(size_t row, QStringView text);
    // The same for a short Latin-1 text where the block has room for it and
    // the row's entry fits its group; false, with nothing changed, otherwise.
    bool AppendShortLatin1(size_t row, QStringView text) {
        const size_t len = size_t(text.size());
        const size_t at = FBytes.size();
        if (len > ShortLatin1Max || at + 1 + len >= std::numeric_limits<quint32>::max())
            return false;
        uchar *p = FBytes.Spare(1 + len);
        if (!p || !NarrowLatin1(text.utf16(), len, p + 1))
            return false;
        const bool first = row % GroupRows == 0;
        const quint32 base = first ? NoBase : FBase.back();
        quint16 rel = 1;
        if (base != NoBase) {
            if (at + 1 - base >= FarRel)
                return false;
            rel = quint16(at + 1 - base);
        }
        *p = uchar(len);
        FBytes.Commit(1 + len);
        FLive += 1 + len;
        if (first)
            FBase.push_back(quint32(at));
        else if (base == NoBase)
            FBase.back() = quint32(at);
        FRel.push_back(rel);
        return true;
    }
    // Makes rows up to phys part of the block, taking in their texts kept on their own.
    void GrowTo(size_t phys);
    // Copies the texts still referred to into a block of their own size.
    void Compact();
    void CompactIfSparse() {
        const size_t unused = FBytes.size() - FLive;
        if (unused >= 8192 && unused > FBytes.size() / 2)
            Compact();
    }

    // A row's entry: 1 + the offset where its text begins; 0 for no text. Rows are taken in
    // groups, each with the offset of its first text written; a row keeps its entry's distance
    // from that, or FarRel with the entry kept in FFar where the distance does not fit.
    static constexpr size_t GroupRows = 64;
    static constexpr quint16 FarRel = 0xFFFF;
    static constexpr quint32 NoBase = 0xFFFFFFFF;
    quint32 Entry(size_t row) const {
        const quint16 rel = FRel[row];
        if (rel == 0)
            return 0;
        if (rel != FarRel)
            return FBase[row / GroupRows] + rel;
        return FFar.find(int(row))->second;
    }
    void SetEntry(size_t row, quint32 entry) {
        quint16 &rel = FRel[row];
        if (rel == FarRel)
            FFar.erase(int(row));
        if (entry == 0) {
            rel = 0;
            return;
        }
        quint32 &base = FBase[row / GroupRows];
        if (base == NoBase)
            base = entry - 1;
        if (entry > base && entry - base < FarRel) {
            rel = quint16(entry - base);
        } else {
            rel = FarRel;
            FFar[int(row)] = entry;
        }
    }
    // Makes the rows FRel holds FBase's groups, new ones without a first text.
    void FitBases() { FBase.resize((FRel.size() + GroupRows - 1) / GroupRows, NoBase); }

    std::vector<quint16, TBigBlockAllocator<quint16>> FRel;
    std::vector<quint32> FBase;
    std::unordered_map<int, quint32> FFar;
    TByteBlock FBytes;
    size_t FLive = 0; // bytes of FBytes that rows still refer to
    std::unordered_map<int, QString> FSparse;
    int FSize = 0;
};

// Logical rows to physical rows: a vector that keeps room at its front, so a row inserted at the
// top of a long grid moves no other entry and allocates nothing. While every row is its own
// physical row (a grid filled from the top) no vector is kept at all.
class TRowMap {
public:
    int size() const { return FIdentity ? FIdentitySize : int(FData.size() - FFront); }
    bool isEmpty() const { return size() == 0; }
    int operator[](int i) const { return FIdentity ? i : FData[FFront + size_t(i)]; }
    // For writing: the map is then kept whole.
    int &Ref(int i) {
        Materialize();
        return FData[FFront + size_t(i)];
    }
    int *begin() {
        Materialize();
        return FData.data() + FFront;
    }
    int *end() {
        Materialize();
        return FData.data() + FData.size();
    }
    int indexOf(int phys) const;
    // count entries of value at pos.
    void insert(int pos, int count, int value);
    // count rows at the end, on the physical rows first, first + 1, ...
    void Append(int count, int first);
    void remove(int pos, int count);

private:
    void Materialize();

    std::vector<int, TBigBlockAllocator<int>> FData;
    size_t FFront = 0; // unused entries at the front
    bool FIdentity = true;
    int FIdentitySize = 0;
};

struct TGridColumn {
    TCellTexts Cells;                // by physical row
    std::vector<bool> SourceChecked; // the states of the source's check boxes by physical row
    TPhysStore<TCellAttr> Attrs;
    TPhysStore<TObjectSlot> Objects; // objects attached whole
    TPhysStore<TValueSlot> Values;
    TPhysStore<TDataSlot> Data; // typed values of stored texts; empty until one is set
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool HasAlign = false;
    TSortStyle Style = ssAutomatic;
    std::function<int(const QString &, const QString &)> Custom;
    std::function<int(const TCellRef &, const TCellRef &)> Raw;
    int Width = -1;
    int AutoMin = -1;   // 0 or more: the width follows the texts, at least this
    int AutoWidth = -1; // the width last fitted; not part of the layout
};

struct TRowAttr {
    QColor Color;
    int Height = -1;
    bool Hidden = false;
    bool IsEmpty() const { return !Color.isValid() && Height < 0 && !Hidden; }
};

// Cell storage: one text vector per column over physical rows; a logical row maps to its
// physical row, so sorting, swapping and inserting move integers, not cells. Attributes are
// kept only for cells that have any.
class TAdvGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TAdvGridModel(TAdvStringGrid *grid);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void NotifyCell(int viewRow, int col) {
        const QModelIndex i = index(viewRow, col);
        Q_EMIT dataChanged(i, i);
    }

    int Rows() const { return int(RowMap.size()); }
    int Cols() const { return int(Columns.size()); }
    void SetRows(int rows);
    void SetCols(int cols);
    int Phys(int row) const { return RowMap[row]; }
    bool Valid(int col, int row) const {
        return col >= 0 && row >= 0 && col < Cols() && row < Rows();
    }
    const TCellAttr *Attr(int col, int row) const;
    TCellAttr &AttrRef(int col, int row);
    void DropIfEmpty(int col, int row);
    // The cell's object: its own, else its value slot, else the source's.
    TCellObject *Object(int col, int row) const;
    // The cell's check box: -1 for none, else its state; its own, else the source's.
    int Check(int col, int row) const;
    // Sets the state of the cell's check box; false without one.
    bool SetCheck(int col, int row, bool state);
    // The cell's button and bitmap: its own when it has either, else the source's; may be null.
    const TCellAdornment *Adornment(int col, int row) const;
    const TRowAttr *RowAttr(int row) const;
    TRowAttr &RowAttrRef(int row);
    void InsertRows(int row, int count);
    void RemoveRows(int row, int count);
    void ClearPhys(int phys);

    TAdvStringGrid *Grid;
    std::vector<std::unique_ptr<TGridColumn>> Columns;
    TRowMap RowMap; // logical -> physical
    QVector<int> FreePhys;
    int PhysRows = 0;
    TPhysStore<TRowAttr> RowAttrs;               // by physical row
    std::map<std::pair<int, int>, QPoint> Spans; // (row, col) logical -> (spanX, spanY)
    int FixedRows = 1;
    int FixedCols = 1;
    int FixedFooters = 0;
    // Texts and row colours of cells the grid does not store, by physical row.
    std::function<QString(int col, int phys)> SourceText;
    std::function<QColor(int phys)> SourceRowColor;
    std::function<TCellObject *(int col, int phys)> SourceObject;
    std::function<const TCellAdornment *(int col, int phys)> SourceAdornment;
    std::function<TCellData(int col, int phys)> SourceData;
    // Shown rows: empty with Identity true when every row is shown.
    bool Identity = true;
    QVector<int> View;    // view row -> logical row
    QVector<int> DisplOf; // logical row -> view row or -1
};

} // namespace Platform
