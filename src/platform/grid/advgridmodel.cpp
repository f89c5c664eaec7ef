#include "platform/grid/advgridmodel.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace Platform {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t Page = 4096;

size_t BigBlockSize(size_t bytes) {
    return (bytes + Page - 1) & ~(Page - 1);
}

} // namespace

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

const QString &TCellTexts::Empty() {
    static const QString empty;
    return empty;
}

void TCellTexts::resize(int n) {
    n = qMax(0, n);
    if (n < int(FDense.size()))
        FDense.resize(size_t(n));
    if (n < FSize && !FSparse.empty()) {
        for (auto it = FSparse.begin(); it != FSparse.end();)
            it = it->first >= n ? FSparse.erase(it) : std::next(it);
    }
    FSize = n;
}

QString &TCellTexts::operator[](int phys) {
    const size_t dense = FDense.size();
    if (size_t(phys) < dense)
        return FDense[size_t(phys)];
    // Rows written from the top stay contiguous; a far-off cell is kept on its own.
    if (size_t(phys) <= dense * 2 + 64) {
        // A column filled from the top takes room for all its rows at once rather than moving
        // its texts at every doubling; rows added one by one still double.
        if (size_t(phys) >= FDense.capacity() && phys >= 4096 && phys < FSize)
            FDense.reserve(std::max(size_t(FSize), FDense.capacity() * 2));
        GrowDense(FDense, FSparse, size_t(phys));
        return FDense[size_t(phys)];
    }
    return FSparse[phys];
}

int TRowMap::indexOf(int phys) const {
    const int *it = std::find(begin(), end(), phys);
    return it == end() ? -1 : int(it - begin());
}

void TRowMap::insert(int pos, int count, int value) {
    if (count <= 0)
        return;
    const size_t n = size_t(count);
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
        grown.reserve(room + std::max(rows + n, rows * 3 / 2));
        grown.assign(room, 0);
        grown.insert(grown.end(), std::as_const(*this).begin(), std::as_const(*this).end());
        FData.swap(grown);
        FFront = room;
    }
    FData.insert(FData.begin() + std::ptrdiff_t(FFront) + pos, n, value);
}

void TRowMap::remove(int pos, int count) {
    if (count <= 0)
        return;
    if (pos == 0) {
        FFront += size_t(count);
    } else {
        const auto from = FData.begin() + std::ptrdiff_t(FFront) + pos;
        FData.erase(from, from + count);
    }
    if (isEmpty()) {
        FData.clear();
        FFront = 0;
    }
}

TAdvGridModel::TAdvGridModel(TAdvStringGrid *grid) : QAbstractTableModel(grid), Grid(grid) {}

int TAdvGridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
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
        c->Cells.resize(PhysRows);
        Columns.push_back(std::move(c));
    }
}

const TCellAttr *TAdvGridModel::Attr(int col, int row) const {
    if (!Valid(col, row))
        return nullptr;
    return std::as_const(Columns[col]->Attrs).Find(RowMap[row]);
}

TCellAttr &TAdvGridModel::AttrRef(int col, int row) {
    return Columns[col]->Attrs.Ref(RowMap[row]);
}

void TAdvGridModel::DropIfEmpty(int col, int row) {
    Columns[col]->Attrs.DropIfEmpty(RowMap[row]);
}

TCellObject *TAdvGridModel::Object(int col, int row) const {
    if (!Valid(col, row))
        return nullptr;
    TGridColumn &c = *Columns[col];
    const int phys = RowMap[row];
    if (const TCellAttr *a = std::as_const(c.Attrs).Find(phys); a && a->Object)
        return a->Object.get();
    if (TValueSlot *v = c.Values.Find(phys))
        return v->Object();
    return SourceObject ? SourceObject(col, phys) : nullptr;
}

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

void TAdvGridModel::ClearPhys(int phys) {
    for (auto &c : Columns) {
        c->Cells.Erase(phys);
        c->Attrs.Erase(phys);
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
    QVector<int> fresh;
    fresh.reserve(count);
    while (!FreePhys.isEmpty() && fresh.size() < count)
        fresh.append(FreePhys.takeLast());
    // In ascending order: rows added to an emptied grid lie on consecutive physical rows.
    std::sort(fresh.begin(), fresh.end());
    const int more = count - int(fresh.size());
    if (more > 0) {
        for (int i = 0; i < more; ++i)
            fresh.append(PhysRows + i);
        PhysRows += more;
        for (auto &c : Columns)
            c->Cells.resize(PhysRows);
    }
    RowMap.insert(row, count, 0);
    std::copy(fresh.begin(), fresh.end(), RowMap.begin() + row);
    // Spans below move down.
    std::map<std::pair<int, int>, QPoint> spans;
    for (const auto &[k, v] : Spans)
        spans[{k.first >= row ? k.first + count : k.first, k.second}] = v;
    Spans.swap(spans);
}

void TAdvGridModel::RemoveRows(int row, int count) {
    if (row < 0 || row >= Rows() || count <= 0)
        return;
    count = qMin(count, Rows() - row);
    for (int i = row; i < row + count; ++i) {
        ClearPhys(RowMap[i]);
        FreePhys.append(RowMap[i]);
    }
    RowMap.remove(row, count);
    if (RowMap.isEmpty()) {
        FreePhys.clear();
        PhysRows = 0;
        for (auto &c : Columns) {
            c->Cells = TCellTexts();
            c->Attrs.Clear();
            c->Values.Clear();
            c->Data.Clear();
            c->SourceChecked.clear();
        }
        RowAttrs.Clear();
    }
    std::map<std::pair<int, int>, QPoint> spans;
    for (const auto &[k, v] : Spans) {
        if (k.first >= row && k.first < row + count)
            continue;
        spans[{k.first >= row + count ? k.first - count : k.first, k.second}] = v;
    }
    Spans.swap(spans);
}

} // namespace Platform
