#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

namespace TestKit {

// The child of a window with the given object name and type (a window keeps its widgets to
// itself; a test reaches one by its object name, as a user reaches it by its place). Raises
// when there is none, so that the test fails at the lookup rather than at a null pointer.
//
//   TestKit::Child<QPushButton>(window, "bnChooseAndLoad")->click();
template <class T> T *Child(const QObject &parent, const char *name) {
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no child named ") + name);
    return child;
}

template <class T> T *Child(const QObject *parent, const char *name) {
    return Child<T>(*parent, name);
}

template <class T, class W> T *Child(const std::unique_ptr<W> &parent, const char *name) {
    return Child<T>(*parent, name);
}

} // namespace TestKit
