#pragma once
// The ways a name the program acts on can lead to a file that is not its
// own: a symbolic link to it, or a second name of it (a hard link).
#include <unistd.h>

#include <QFile>
#include <QString>

namespace vx::macwriter::test_names {

enum class Way { Link, SecondName };

inline const char* WayName(Way w) { return w == Way::Link ? "a link" : "a second name"; }

// Puts at `name` a link to `target`, or a second name of it; false when it
// could not.
inline bool Lead(Way way, const QString& target, const QString& name) {
  return way == Way::Link ? QFile::link(target, name)
                          : ::link(target.toStdString().c_str(), name.toStdString().c_str()) == 0;
}

}  // namespace vx::macwriter::test_names
