/*
 * Stores a grid's cells by column and maps what the view shows to where it is kept. A view row
 * leads through View to a grid row, and RowMap leads from there to a physical row, the key of
 * texts, attributes, objects and values. Inserting or removing rows thus changes the map while the
 * stored cells stay in place, and freed physical rows are used again. Each column's texts lie
 * packed in one byte block, with small per-row entries pointing into it. Large blocks are mapped
 * straight from the system on huge page boundaries.
 */
#include "platform/grid/advgridmodel.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <type_traits>

namespace Platform {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t Page = 4096;

// Rounds up to whole pages, 5000 bytes to 8192. Allocation and release both use it, so that munmap
// covers the very length that was kept.
size_t BigBlockSize(size_t bytes) {
    return (bytes + Page - 1) & ~(Page - 1);
}

// n items or more, so that a block of 2 MB and more ends on a huge page's end: its last part
// is then written with one page fault too.
template <typename T> size_t WholeHugePages(size_t n) {
    // For example, 1,500,000 quint16 items are 3,000,000 bytes, which round up to 4,194,304 bytes
    // or 2,097,152 items.
    const size_t bytes = n * sizeof(T);
    if (bytes < HugePage)
        return n;
    return ((bytes + HugePage - 1) & ~(HugePage - 1)) / sizeof(T);
}

} // namespace

// The size alone chooses between operator new and mmap, so BigBlockFree must be given the same
// byte count to take the matching way back.
void *BigBlockAllocate(size_t bytes) {
    if (bytes < HugePage)
        return ::operator new(bytes);
    const size_t size = BigBlockSize(bytes);
    // One huge page more than needed, so that an aligned block fits; the rest is given back.
    void *raw =
        mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = uintptr_t(raw);
    // A mapping that starts at 0x201000 is used from 0x400000: 0x1FF000 bytes go back in front and
    // 0x1000 behind, together the one extra huge page. When the start is already aligned, the
    // whole extra page is the tail.
    const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = start + size + HugePage - (aligned + size))
        munmap(reinterpret_cast<void *>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    // The part past the last whole huge page keeps small pages: nothing unused is made resident.
    madvise(reinterpret_cast<void *>(aligned), bytes & ~(HugePage - 1), MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(aligned);
}

void BigBlockFree(void *p, size_t bytes) {
    if (!p)
        return;
    if (bytes < HugePage)
        ::operator delete(p);
    else
        munmap(p, BigBlockSize(bytes));
}

// Moves the block to room for n bytes, where n must be at least FSize. The new block is allocated
// first, so a failed allocation leaves the old one as it was.
void TByteBlock::Reallocate(size_t n) {
    n = std::max(n, size_t(64));
    auto *data = static_cast<uchar *>(BigBlockAllocate(n));
    if (FSize > 0)
        std::memcpy(data, FData, FSize);
    // FCapacity must be the size that was allocated, since it decides how the old block is
    // released.
    BigBlockFree(FData, FCapacity);
    FData = data;
    FCapacity = n;
}

// Growing only records the new row count; the entries follow when a text is written. Shrinking
// drops entries and texts past the end, and a negative count is taken as 0.
void TCellTexts::resize(int n) {
    n = qMax(0, n);
    if (n < int(FRel.size())) {
        // The live bytes are counted down before the far entries go, because finding a row's text
        // may need them.
        for (size_t k = size_t(n); k < FRel.size(); ++k)
            if (const quint32 e = Entry(k))
                FLive -= RoomAt(e - 1);
        if (!FFar.empty())
            for (auto it = FFar.begin(); it != FFar.end();)
                it = it->first >= n ? FFar.erase(it) : std::next(it);
        FRel.resize(size_t(n));
        FitBases();
        CompactIfSparse();
    }
    if (n < FSize && !FSparse.empty()) {
        for (auto it = FSparse.begin(); it != FSparse.end();)
            it = it->first >= n ? FSparse.erase(it) : std::next(it);
    }
    FSize = n;
}

// Gives UTF-16 for any kind of string. The result points either into the caller's text or into
// kept, so both must outlive it.
QStringView TCellTexts::Utf16(QAnyStringView text, QString &kept) {
    if (text.isNull())
        return {};
    return text.visit([&kept](auto v) -> QStringView {
        if constexpr (std::is_same_v<decltype(v), QStringView>) {
            return v;
        } else {
            // Assigning Latin-1 reuses kept's room.
            if constexpr (std::is_same_v<decltype(v), QLatin1StringView>)
                kept = v;
            else
                kept = v.toString();
            return kept;
        }
    });
}

// Works out how many bytes a stored text occupies from its head byte. A short text has its length
// in the head itself; a long one has it in the four bytes after, which may be unaligned and are
// therefore copied out.
size_t TCellTexts::RoomAt(size_t at) const {
    const uchar *p = FBytes.data() + at;
    const uchar head = *p;
    if (head <= ShortLatin1Max)
        return Room(head, true);
    if (head <= ShortUtf16 + ShortUtf16Max)
        return Room(head - ShortUtf16, false);
    quint32 len;
    std::memcpy(&len, p + 1, sizeof len);
    return Room(len, head == LongLatin1);
}

// Writes one text as head, optional length and characters. The argument at must be the offset of p
// in the block it will be read from, because the padding of UTF-16 depends on it.
void TCellTexts::Write(uchar *p, size_t at, QAnyStringView text, bool latin1) {
    const size_t len = size_t(text.size());
    const quint32 len32 = quint32(len);
    if (latin1) {
        uchar *d = p + 1;
        if (len <= ShortLatin1Max) {
            *p = uchar(len);
        } else {
            *p = LongLatin1;
            std::memcpy(p + 1, &len32, sizeof len32);
            d = p + 5;
        }
        text.visit([d, len](auto v) {
            if constexpr (std::is_same_v<decltype(v), QStringView>) {
                const char16_t *s = v.utf16();
                // Narrowing cuts each unit to its low byte, so latin1 may be true only for a text
                // whose units all fit in one.
                for (size_t i = 0; i < len; ++i)
                    d[i] = uchar(s[i]);
            } else if constexpr (std::is_same_v<decltype(v), QLatin1StringView>) {
                if (len > 0)
                    std::memcpy(d, v.data(), len);
            }
        });
        return;
    }
    uchar *d;
    if (len <= ShortUtf16Max) {
        *p = uchar(ShortUtf16 + len);
        // The characters start on an even offset so that they can be read as char16_t: an entry at
        // 10 or at 11 has them at 12 in both cases.
        d = p + 1 + ((at + 1) & 1);
    } else {
        *p = LongUtf16;
        std::memcpy(p + 1, &len32, sizeof len32);
        d = p + 5 + ((at + 5) & 1);
    }
    text.visit([d, len](auto v) {
        if constexpr (std::is_same_v<decltype(v), QStringView>) {
            if (len > 0)
                std::memcpy(d, v.utf16(), len * sizeof(char16_t));
        }
    });
}

// A null text removes the entry, while an empty one is stored as a text of length 0.
void TCellTexts::SetAny(int phys, const QString &text) {
    if (text.isNull()) {
        Erase(phys);
        return;
    }
    if (size_t(phys) >= FRel.size()) {
        // Rows written from the top stay contiguous; a far-off cell is kept on its own.
        if (size_t(phys) > FRel.size() * 2 + 64) {
            FSparse[phys] = text;
            return;
        }
        GrowTo(size_t(phys));
    }
    const bool latin1 = IsLatin1(text);
    const size_t room = Room(size_t(text.size()), latin1);
    const quint32 e = Entry(size_t(phys));
    // The old room has to be read before Write replaces the head byte it is worked out from.
    const size_t old = e != 0 ? RoomAt(e - 1) : 0;
    // A text that fits is written over the old one. Putting "abc" over "abcde" uses 4 of 6 bytes;
    // the other two stay dead until the block is compacted, which is why FLive is corrected below.
    if (room <= old)
        Write(FBytes.data() + (e - 1), e - 1, text, latin1);
    else
        SetEntry(size_t(phys), Append(text, latin1));
    FLive = FLive - old + room;
    if (old > 0 && room != old)
        CompactIfSparse();
}

void TCellTexts::Erase(int phys) {
    if (size_t(phys) < FRel.size()) {
        if (const quint32 e = Entry(size_t(phys))) {
            FLive -= RoomAt(e - 1);
            SetEntry(size_t(phys), 0);
            CompactIfSparse();
        }
    } else if (!FSparse.empty()) {
        FSparse.erase(phys);
    }
}

// Returns the new entry, offset plus one, so that 0 can mean no text. FLive is left to the caller.
// The text must not point into FBytes, as Compact replaces that block.
quint32 TCellTexts::Append(QAnyStringView text, bool latin1) {
    const size_t room = Room(size_t(text.size()), latin1);
    // Entries hold the offset plus one in 32 bits.
    const size_t limit = std::numeric_limits<quint32>::max();
    if (room >= limit)
        throw std::bad_alloc();
    if (FBytes.size() + room > limit) {
        Compact();
        if (FBytes.size() + room > limit)
            throw std::bad_alloc();
    }
    const size_t at = FBytes.size();
    Write(FBytes.Extend(room), at, text, latin1);
    return quint32(at + 1);
}

quint32 TCellTexts::AppendText(QStringView text) {
    const size_t len = size_t(text.size());
    const size_t at = FBytes.size();
    // The fast path for short texts checks and narrows in one pass. A text with "€" (U+20AC)
    // fails, its bytes are taken back, and it is appended as UTF-16.
    if (len <= ShortLatin1Max && at + 1 + len < std::numeric_limits<quint32>::max()) {
        // Written as Latin-1 while it is read, and taken back when it is not.
        uchar *p = FBytes.Extend(1 + len);
        if (NarrowLatin1(text.utf16(), len, p + 1)) {
            *p = uchar(len);
            FLive += 1 + len;
            return quint32(at + 1);
        }
        FBytes.Truncate(at);
    }
    const bool latin1 = IsLatin1(text);
    const quint32 e = Append(text, latin1);
    // Added after Append, because a Compact in there sets FLive anew from the size of the block.
    FLive += Room(len, latin1);
    return e;
}

// Adds the row right after the last one: row must equal FRel.size(). The text is appended first,
// while the entries still agree with each other, and each new group gets its base slot before
// SetEntry needs it.
void TCellTexts::AppendNext(size_t row, QStringView text) {
    const quint32 e = AppendText(text);
    if (row % GroupRows == 0)
        FBase.push_back(NoBase);
    FRel.push_back(0);
    SetEntry(row, e);
}

// Extends the entries up to row phys, which must not be covered yet, and takes in the texts that
// waited in FSparse for those rows.
void TCellTexts::GrowTo(size_t phys) {
    // A column filled from the top takes room for all its rows at once rather than moving
    // its entries at every doubling; rows added one by one still double.
    if (phys >= FRel.capacity() && phys >= 4096 && phys < size_t(FSize)) {
        const size_t rows = WholeHugePages<quint16>(std::max(size_t(FSize), FRel.capacity() * 2));
        FRel.reserve(rows);
        FBase.reserve((rows + GroupRows - 1) / GroupRows);
        // Its texts so far tell how much room the rest will take. Twice that is set aside, as
        // texts tend to grow down a column (row numbers, sums): room never written takes no
        // memory, while moving a block copies it.
        const size_t bytes = FBytes.size() * size_t(FSize) / phys * 2;
        FBytes.reserve(
            WholeHugePages<uchar>(std::min(bytes, size_t(std::numeric_limits<quint32>::max()))));
    }
    const size_t from = FRel.size();
    if (phys == from)
        FRel.push_back(0);
    else
        FRel.resize(phys + 1);
    FitBases();
    // Rows now covered by FRel are looked up there, so a text left in FSparse would be missed. It
    // is appended before the erase, as the reference points into the map.
    for (size_t k = from; k <= phys && !FSparse.empty(); ++k) {
        const auto it = FSparse.find(int(k));
        if (it == FSparse.end())
            continue;
        const QString &text = it->second;
        if (!text.isNull())
            SetEntry(k, AppendText(text));
        FSparse.erase(it);
    }
}

// Copies the live texts in row order into a new block, leaving the dead bytes behind. FBytes stays
// untouched until the final swap, since View still reads the old texts from it.
void TCellTexts::Compact() {
    TByteBlock bytes;
    bytes.reserve(FLive);
    // The far entries as they were; the moved texts take new ones.
    std::unordered_map<int, quint32> oldFar;
    oldFar.swap(FFar);
    quint32 oldBase = NoBase;
    for (size_t row = 0; row < FRel.size(); ++row) {
        // Each group takes as its base where its first text now lands.
        if (row % GroupRows == 0) {
            oldBase = FBase[row / GroupRows];
            FBase[row / GroupRows] = NoBase;
        }
        const quint16 rel = FRel[row];
        if (rel == 0)
            continue;
        // An ordinary entry is relative to its group's base: base 5000 and 13 give 5013, whose
        // head byte is at 5012. One marked FarRel has its full value in the far map.
        const quint32 e = rel != FarRel ? oldBase + rel : oldFar.find(int(row))->second;
        const QAnyStringView text = View(e);
        const uchar head = FBytes[e - 1];
        // The stored form is taken from the head, so no text has to be scanned again.
        const bool latin1 = head <= ShortLatin1Max || head == LongLatin1;
        const size_t at = bytes.size();
        Write(bytes.Extend(Room(size_t(text.size()), latin1)), at, text, latin1);
        FRel[row] = 0;
        SetEntry(row, quint32(at + 1));
    }
    FBytes.swap(bytes);
    FLive = FBytes.size();
}

// The reverse lookup costs nothing while the map is the identity; afterwards it searches row by
// row. A physical row that isn't mapped gives -1.
int TRowMap::indexOf(int phys) const {
    if (FIdentity)
        return phys >= 0 && phys < FIdentitySize ? phys : -1;
    const int *first = FData.data() + FFront;
    const int *last = FData.data() + FData.size();
    const int *it = std::find(first, last, phys);
    return it == last ? -1 : int(it - first);
}

// Turns the implicit identity into a real list with 16 unused places in front. Three rows become
// 16 zeros followed by 0, 1, 2, with FFront at 16.
void TRowMap::Materialize() {
    if (!FIdentity)
        return;
    constexpr size_t room = 16;
    const size_t rows = size_t(FIdentitySize);
    FData.reserve(room + rows);
    FData.assign(room, 0);
    FData.resize(room + rows);
    std::iota(FData.begin() + std::ptrdiff_t(room), FData.end(), 0);
    FFront = room;
    FIdentity = false;
    FIdentitySize = 0;
}

void TRowMap::Append(int count, int first) {
    if (count <= 0)
        return;
    // Continuing the identity needs no list: 100 rows plus 5 starting at 100 simply make 105.
    if (FIdentity && first == FIdentitySize) {
        FIdentitySize += count;
        return;
    }
    const int at = size();
    insert(at, count, 0);
    std::iota(begin() + at, begin() + at + count, first);
}

void TRowMap::insert(int pos, int count, int value) {
    if (count <= 0)
        return;
    Materialize();
    const size_t n = size_t(count);
    // With FFront 16, ten rows, and 3 inserted at position 2, only the first two rows move, from
    // places 16 and 17 to 13 and 14. FFront becomes 13 and the rest stays put.
    if (FFront >= n && pos <= size() / 2) {
        // The rows above pos move up into the room.
        int *from = begin();
        std::move(from, from + pos, from - count);
        FFront -= n;
        std::fill(begin() + pos, begin() + pos + count, value);
        return;
    }
    if (FData.size() + n > FData.capacity()) {
        constexpr size_t room = 16;
        decltype(FData) grown;
        const size_t rows = size_t(size());
        // Growing by half keeps repeated inserts from copying the list each time: 100 rows plus
        // one get room for 150 and 16 new places in front.
        grown.reserve(room + std::max(rows + n, rows * 3 / 2));
        grown.assign(room, 0);
        grown.insert(grown.end(), FData.begin() + std::ptrdiff_t(FFront), FData.end());
        FData.swap(grown);
        FFront = room;
    }
    FData.insert(FData.begin() + std::ptrdiff_t(FFront) + pos, n, value);
}

// Expects pos + count to be within the map. Cutting the end off an identity only shortens it.
void TRowMap::remove(int pos, int count) {
    if (count <= 0)
        return;
    if (FIdentity && pos + count == FIdentitySize) {
        FIdentitySize = pos;
        return;
    }
    Materialize();
    if (pos == 0) {
        // Rows removed at the top become front room without moving anything, and a later insert
        // near the top can use it.
        FFront += size_t(count);
    } else {
        const auto from = FData.begin() + std::ptrdiff_t(FFront) + pos;
        FData.erase(from, from + count);
    }
    if (isEmpty()) {
        // An empty map is the identity again.
        FData.clear();
        FFront = 0;
        FIdentity = true;
        FIdentitySize = 0;
    }
}

TAdvGridModel::TAdvGridModel(TAdvStringGrid *grid) : QAbstractTableModel(grid), Grid(grid) {}

int TAdvGridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // View lists grid rows; while Identity is set, view rows and grid rows are the same and the
    // list isn't consulted.
    return Identity ? Rows() : int(View.size());
}

int TAdvGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Cols();
}

QVariant TAdvGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const int row = Identity ? index.row() : View[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return Grid->DisplayText(index.column(), row);
    return {};
}

Qt::ItemFlags TAdvGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Rows are added or removed at the bottom, and a negative count clears the grid.
void TAdvGridModel::SetRows(int rows) {
    rows = qMax(0, rows);
    if (rows > Rows())
        InsertRows(Rows(), rows - Rows());
    else if (rows < Rows())
        RemoveRows(rows, Rows() - rows);
}

void TAdvGridModel::SetCols(int cols) {
    cols = qMax(0, cols);
    while (Cols() > cols)
        Columns.pop_back();
    while (Cols() < cols) {
        auto c = std::make_unique<TGridColumn>();
        // A new column must know the physical rows that exist already, because InsertRows passes
        // the count on only when it changes.
        c->Cells.resize(PhysRows);
        Columns.push_back(std::move(c));
    }
}

const TCellAttr *TAdvGridModel::Attr(int col, int row) const {
    if (!Valid(col, row))
        return nullptr;
    return std::as_const(Columns[col]->Attrs).Find(RowMap[row]);
}

// Unlike Attr, this doesn't check col and row, so the caller must pass a valid cell.
TCellAttr &TAdvGridModel::AttrRef(int col, int row) {
    return Columns[col]->Attrs.Ref(RowMap[row]);
}

void TAdvGridModel::DropIfEmpty(int col, int row) {
    Columns[col]->Attrs.DropIfEmpty(RowMap[row]);
}

// An object set on the cell comes first, then one held by its value slot, and last what the
// SourceObject callback gives for the physical row.
TCellObject *TAdvGridModel::Object(int col, int row) const {
    if (!Valid(col, row))
        return nullptr;
    TGridColumn &c = *Columns[col];
    const int phys = RowMap[row];
    if (const TObjectSlot *o = std::as_const(c.Objects).Find(phys))
        return o->Object.get();
    if (TValueSlot *v = c.Values.Find(phys))
        return v->Object();
    return SourceObject ? SourceObject(col, phys) : nullptr;
}

// Returns -1 for no check box, otherwise 0 or 1. The cell's own attribute goes before a box that
// comes from the source, whose state is kept in SourceChecked.
int TAdvGridModel::Check(int col, int row) const {
    if (!Valid(col, row))
        return -1;
    if (const TCellAttr *a = Attr(col, row); a && a->Check >= 0)
        return a->Check;
    if (!SourceAdornment)
        return -1;
    const int phys = RowMap[row];
    const TCellAdornment *s = SourceAdornment(col, phys);
    if (!s || !s->CheckBox)
        return -1;
    const std::vector<bool> &checked = Columns[col]->SourceChecked;
    return size_t(phys) < checked.size() && checked[size_t(phys)] ? 1 : 0;
}

bool TAdvGridModel::SetCheck(int col, int row, bool state) {
    if (!Valid(col, row))
        return false;
    if (TCellAttr *a = Columns[col]->Attrs.Find(RowMap[row]); a && a->Check >= 0) {
        a->Check = state ? 1 : 0;
        return true;
    }
    if (Check(col, row) < 0)
        return false;
    std::vector<bool> &checked = Columns[col]->SourceChecked;
    const size_t phys = size_t(RowMap[row]);
    // Rows past the end of the list read as unchecked, so clearing one needs no storage. The first
    // tick beyond it extends the list to all physical rows.
    if (phys >= checked.size()) {
        if (!state)
            return true;
        checked.resize(size_t(PhysRows), false);
    }
    checked[phys] = state;
    return true;
}

const TCellAdornment *TAdvGridModel::Adornment(int col, int row) const {
    if (!Valid(col, row))
        return nullptr;
    // A button or bitmap of the cell's own replaces the source's adornment entirely; the two are
    // not merged.
    if (const TCellAttr *a = Attr(col, row); a && (a->Button() || a->HasBitmap()))
        return a->Extra.get();
    return SourceAdornment ? SourceAdornment(col, RowMap[row]) : nullptr;
}

const TRowAttr *TAdvGridModel::RowAttr(int row) const {
    if (row < 0 || row >= Rows())
        return nullptr;
    return RowAttrs.Find(RowMap[row]);
}

TRowAttr &TAdvGridModel::RowAttrRef(int row) {
    return RowAttrs.Ref(RowMap[row]);
}

// Physical rows are handed out again, so whatever is keyed by them must be cleared here, or an
// inserted row would show the contents of a removed one.
void TAdvGridModel::ClearPhys(int phys) {
    for (auto &c : Columns) {
        c->Cells.Erase(phys);
        c->Attrs.Erase(phys);
        c->Objects.Erase(phys);
        c->Values.Erase(phys);
        c->Data.Erase(phys);
        if (size_t(phys) < c->SourceChecked.size())
            c->SourceChecked[size_t(phys)] = false;
    }
    RowAttrs.Erase(phys);
}

void TAdvGridModel::InsertRows(int row, int count) {
    if (count <= 0)
        return;
    row = qBound(0, row, Rows());
    // Physical rows given back are taken first, then new ones, all in ascending order: rows
    // added to an emptied grid lie on consecutive physical rows.
    const int reused = qMin(count, int(FreePhys.size()));
    const int more = count - reused;
    // Appending new physical rows at the bottom lets RowMap stay an identity where it is one.
    if (reused == 0 && row == Rows()) {
        RowMap.Append(count, PhysRows);
    } else {
        // With PhysRows 10 and FreePhys holding 4 and 2, three inserted rows get 2, 4 and 10, and
        // PhysRows becomes 11.
        std::vector<int> taken(FreePhys.end() - reused, FreePhys.end());
        FreePhys.resize(FreePhys.size() - reused);
        std::sort(taken.begin(), taken.end());
        RowMap.insert(row, count, 0);
        // The pointer is taken after the insert, which may have moved the list.
        int *at = RowMap.begin() + row;
        std::copy(taken.begin(), taken.end(), at);
        std::iota(at + reused, at + count, PhysRows);
    }
    if (more > 0) {
        PhysRows += more;
        for (auto &c : Columns)
            c->Cells.resize(PhysRows);
    }
    // Spans below move down.
    std::map<std::pair<int, int>, QPoint> spans;
    // Spans are keyed by grid row and column rather than by physical row, so they have to shift
    // with the rows.
    for (const auto &[k, v] : Spans)
        spans[{k.first >= row ? k.first + count : k.first, k.second}] = v;
    Spans.swap(spans);
}

void TAdvGridModel::RemoveRows(int row, int count) {
    if (row < 0 || row >= Rows() || count <= 0)
        return;
    count = qMin(count, Rows() - row);
    // The contents are cleared while RowMap still tells which physical rows are meant; remove()
    // loses that.
    for (int i = row; i < row + count; ++i) {
        ClearPhys(RowMap[i]);
        FreePhys.append(RowMap[i]);
    }
    RowMap.remove(row, count);
    // With no rows left, physical numbering restarts at 0. The next insert then finds no freed
    // rows and appends from 0, which keeps the map an identity.
    if (RowMap.isEmpty()) {
        FreePhys.clear();
        PhysRows = 0;
        for (auto &c : Columns) {
            c->Cells = TCellTexts();
            c->Attrs.Clear();
            c->Objects.Clear();
            c->Values.Clear();
            c->Data.Clear();
            c->SourceChecked.clear();
        }
        RowAttrs.Clear();
    }
    std::map<std::pair<int, int>, QPoint> spans;
    // Removing rows 2 and 3 drops the spans that start there, moves one from row 5 to 3 and leaves
    // one at row 1 alone.
    for (const auto &[k, v] : Spans) {
        if (k.first >= row && k.first < row + count)
            continue;
        spans[{k.first >= row + count ? k.first - count : k.first, k.second}] = v;
    }
    Spans.swap(spans);
}

} // namespace Platform
