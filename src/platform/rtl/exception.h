#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>

namespace Rtl {

// Base of the run-time library's exceptions: a message, a class name, an optional inner
// exception (the run-time chain) and the stack of the place that created it.
class Exception : public std::exception {
public:
    explicit Exception(const QString &message = QString(), std::exception_ptr inner = nullptr);
    ~Exception() override;

    const QString &Message() const { return FMessage; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override;

    // The exception this one was raised for, or null.
    std::exception_ptr InnerException() const { return FInner; }
    void SetInnerException(std::exception_ptr inner) { FInner = inner; }

    // One line per frame: module, offset, procedure and address where known.
    QString StackTrace() const;

protected:
    void SetMessage(const QString &message);

private:
    QString FMessage;
    QByteArray FWhat;
    std::exception_ptr FInner;
    QList<void *> FFrames;
};

// The class name of any exception: ClassName() for ours, the demangled type otherwise.
QString ExceptionClassName(const std::exception &e);
// The message of any exception: Message() for ours, what() decoded as UTF-8 otherwise.
QString ExceptionMessage(const std::exception &e);
// The stack of the current thread as text, skipping `skip` innermost frames.
QString CurrentStackTrace(int skip = 0);

// An exception class of the family: RTL_EXCEPTION_CLASS(EMyError, Rtl::Exception).
#define RTL_EXCEPTION_CLASS(Name, Base)                                                            \
    class Name : public Base {                                                                     \
        using TInherited = Base;                                                                   \
                                                                                                   \
    public:                                                                                        \
        using TInherited::TInherited;                                                              \
        QString ClassName() const override { return QStringLiteral(#Name); }                       \
    };

RTL_EXCEPTION_CLASS(EConvertError, Exception)
RTL_EXCEPTION_CLASS(EArgumentException, Exception)
RTL_EXCEPTION_CLASS(EListError, Exception)
RTL_EXCEPTION_CLASS(EInOutError, Exception)
RTL_EXCEPTION_CLASS(EFOpenError, Exception)
RTL_EXCEPTION_CLASS(EFCreateError, Exception)
RTL_EXCEPTION_CLASS(EResNotFound, Exception)
RTL_EXCEPTION_CLASS(EDatabaseError, Exception)
RTL_EXCEPTION_CLASS(EAbort, Exception)
// An error the program words for the user itself (not the run-time's or a library's own): the
// error box shows its message as it shows the program's errors.
RTL_EXCEPTION_CLASS(EOwnError, Exception)
RTL_EXCEPTION_CLASS(EOutOfMemory, Exception)
RTL_EXCEPTION_CLASS(EMathError, Exception)
RTL_EXCEPTION_CLASS(EInvalidOp, EMathError)
RTL_EXCEPTION_CLASS(EZeroDivide, EMathError)
RTL_EXCEPTION_CLASS(EOverflow, EMathError)
RTL_EXCEPTION_CLASS(EIntOverflow, Exception)
RTL_EXCEPTION_CLASS(EDivByZero, Exception)
RTL_EXCEPTION_CLASS(ERangeError, Exception)

} // namespace Rtl
