#pragma once

// The application's hint hide pause: how long a widget's tool tip stays shown. Until it is
// first set, tool tips keep Qt's own timing.

namespace Korimo::Forms {

class THintHidePause {
public:
    THintHidePause() = delete;

    static constexpr int DefaultMs = 2500;
    static void Set(int ms);
    // DefaultMs until set.
    static int Get();
};

} // namespace Korimo::Forms
