// Fuzz target: one input is one plug-in script, compiled and run by the plug-in reader on a
// small bill of its own. A run that has not ended after a few seconds is stopped through the
// reader's processing flag, as the load window's stop button would.
#include "fuzzkit.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QString bill = [] {
        const uint8_t text[] = "Телефон;Дата;Время;Номер;Длительность;Услуга;Сумма\r\n"
                               "9161234567;05.03.2014;10:15:00;4951112233;65;Звонок;1,50\r\n"
                               "9161234567;05.03.2014;11:00:30;4952223344;0;SMS;0,35\r\n";
        return FuzzKit::AsFile(text, sizeof text - 1, "bill.txt");
    }();
    FuzzKit::Dialogs().OpenAnswer = {FuzzKit::AsFile(data, size, "plugin.txlp")};

    bool processing = true;
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; }))
            std::atomic_ref<bool>(processing).store(false);
    });
    FuzzKit::LoadWith(bill, {"Загрузка с помощью плагина"}, &processing);
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    return 0;
}
