#pragma once

// A list that shows whole rows only: the part of its height below the last whole row is left
// empty instead of showing half a row.

#include <QListWidget>

namespace Korimo::Classes::Common {

class TWholeRowsList : public QListWidget {
public:
    explicit TWholeRowsList(QWidget *Parent = nullptr);
    ~TWholeRowsList() override;

    // Fits the shown height to whole rows (done on each resize and change of the rows).
    void FitRows();

protected:
    void resizeEvent(QResizeEvent *Event) override;
};

} // namespace Korimo::Classes::Common
