#pragma once
// A program folder of MerkanUpd in a temporary folder (its name has a space
// and Cyrillic letters), with a stand-in loader the test writes into it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "fwupdate/merkanupd.h"
#include "support/print_qstring.h"

namespace vx::fwupdate::testing {

// The stand-in loader: records its arguments NUL-separated in "args" beside
// itself, prints a line with the firmware file, waits until the file "go"
// appears there, makes the file "ended" and ends with the exit code 3.
inline constexpr char kStandInLoader[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    ": > \"$dir/args.part\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/args.part\"; done\n"
    "mv \"$dir/args.part\" \"$dir/args\"\n"
    "echo \"Загрузка $1\"\n"
    "while [ ! -e \"$dir/go\" ]; do sleep 0.02; done\n"
    "echo done\n"
    ": > \"$dir/ended\"\n"
    "exit 3\n";

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    UseNewFolder(QStringLiteral("Меркан Upd"));
  }

  // Makes the program folder the new, empty folder `name`.
  void UseNewFolder(const QString& name) {
    folder_ = tmp_.path() + "/" + name;
    ASSERT_TRUE(QDir().mkpath(folder_));
  }

  QString Path(const QString& name) const { return folder_ + "/" + name; }

  void WriteFile(const QString& name, const QByteArray& bytes, bool executable = false) {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
  }
  void WriteLoader(const QString& name = QStringLiteral("flashrun")) { WriteFile(name, kStandInLoader, true); }

  // The arguments the stand-in loader received; empty until it recorded them.
  QStringList LoaderArguments() const {
    QFile f(Path("args"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0')) args << QString::fromUtf8(a);
    args.removeLast();  // after the last NUL
    return args;
  }
  // Lets the stand-in loader end.
  void ReleaseLoader() { WriteFile("go", ""); }

  std::unique_ptr<MerkanUpd> Open() { return std::make_unique<MerkanUpd>(folder_); }

  QTemporaryDir tmp_;
  QString folder_;
};

}  // namespace vx::fwupdate::testing
