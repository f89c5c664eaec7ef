#pragma once

namespace Platform {

// Base of every object a grid cell can own (value objects, filter lists, ...).
class TCellObject {
public:
    virtual ~TCellObject() = default;
    // A value used by numeric sorts instead of the cell text; false when there is none.
    virtual bool SortValue(long double &value) const {
        (void)value;
        return false;
    }
};

} // namespace Platform
