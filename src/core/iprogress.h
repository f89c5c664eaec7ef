#pragma once

// The progress of long work in headless code. The work reports its position and texts and
// polls the stop flag; the program's progress window implements the interface, and where no
// window can show (a console run, no factory installed) the progress is silent.

#include <QString>

#include <functional>
#include <memory>

namespace Korimo::Classes::Common {

class IProgress {
public:
    virtual ~IProgress() = default;
    // Position Pos of Max (percentage 0 when Max is 0); a non-empty Message or Caption
    // replaces the shown text. Pumps events.
    virtual void Progress(int Pos, int Max, const QString &Message = QString(),
                          const QString &Caption = QString()) = 0;
    // The second, thin bar; Max 0 shows it busy.
    virtual void Progress2(int Pos, int Max) = 0;
    // Hides the progress; the work is over.
    virtual void End() = 0;
    // The stop flag the user sets, null when the work cannot be stopped.
    virtual bool *StopFlag() const = 0;
    bool Stopped() const {
        const bool *flag = StopFlag();
        return flag && *flag;
    }
};

// What a progress begins with. VarStop may be null (then there is no stop); it is cleared
// when the progress begins.
struct TProgressStart {
    QString Caption;
    QString Message;
    bool *VarStop = nullptr;
    QString StopMessage; // the question asked before stopping
};

using TProgressFactory = std::function<std::unique_ptr<IProgress>(const TProgressStart &)>;

// Begins a progress through the installed factory; silent when none is installed.
std::unique_ptr<IProgress> BeginProgress(const TProgressStart &start);
std::unique_ptr<IProgress> BeginProgress(const QString &Caption, const QString &Message,
                                         bool *VarStop = nullptr,
                                         const QString &StopMessage = QString());
// Installs the factory (an empty function: silent progress again); returns the old one.
TProgressFactory SetProgressFactory(TProgressFactory factory);

// A progress that shows nothing; it keeps the stop flag.
class TSilentProgress final : public IProgress {
public:
    explicit TSilentProgress(bool *VarStop = nullptr);
    void Progress(int, int, const QString & = QString(), const QString & = QString()) override {}
    void Progress2(int, int) override {}
    void End() override {}
    bool *StopFlag() const override { return FVarStop; }

private:
    bool *FVarStop;
};

} // namespace Korimo::Classes::Common
