// Whether the desktop can open the manual: xdg-open and a program for web pages, found
// through PATH as the desktop finds them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/shellservices.h"

namespace norvik {
namespace {

#ifndef Q_OS_WIN
// A program that prints output and succeeds.
void Program(const QString& folder, const QString& name, const QByteArray& output = {}) {
  QFile f(QDir(folder).filePath(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  // Without output the script is just its interpreter line, which still exits with 0; an empty
  // mimeDefault thus gives an xdg-mime that runs but names no program.
  if (!output.isEmpty()) f.write("echo " + output + "\n");
  // Closing writes out the buffered text and ends write access; Linux refuses to execute a file
  // that is still open for writing.
  f.close();
  ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
#endif

TEST(DesktopOpensWebPages, XdgOpenAndAProgramForTheType) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "xdg-open and the MIME default are the Linux desktop's way to open the "
                  "manual; Windows opens it through ShellExecute, which reports a missing "
                  "program itself";
#else
  // The environment belongs to the whole process, so both variables are kept here and put back
  // after the loop for later tests.
  const QByteArray oldPath = qgetenv("PATH");
  const QByteArray oldBrowser = qgetenv("BROWSER");
  struct Case {
    const char* what;
    bool xdgOpen;
    const char* mimeDefault;  // null: no xdg-mime; "": it prints nothing
    const char* browserProgram;
    const char* browserVariable;
    bool expected;
  };
  // The second row has everything except xdg-open and still expects false; the last three rows
  // each supply one sufficient way to a browser. In the last, no lynx program is created, so the
  // variable alone has to count.
  const Case cases[] = {
      {"nothing", false, nullptr, nullptr, nullptr, false},
      {"a browser but no xdg-open", false, "firefox.desktop", "firefox", "firefox", false},
      {"xdg-open alone", true, nullptr, nullptr, nullptr, false},
      {"xdg-open, no default", true, "", nullptr, nullptr, false},
      {"xdg-open with a default", true, "firefox-esr.desktop", nullptr, nullptr, true},
      {"xdg-open and a browser it tries", true, "", "x-www-browser", nullptr, true},
      {"xdg-open and $BROWSER", true, "", nullptr, "lynx", true},
  };
  for (const Case& c : cases) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    if (c.xdgOpen) Program(bin.path(), QStringLiteral("xdg-open"));
    if (c.mimeDefault != nullptr) Program(bin.path(), QStringLiteral("xdg-mime"), c.mimeDefault);
    if (c.browserProgram != nullptr) Program(bin.path(), QLatin1String(c.browserProgram));
    // PATH is replaced, not extended, so programs installed on the test machine cannot affect a
    // case. The scripts still run, because they name /bin/sh by its full path and echo is built
    // into the shell.
    qputenv("PATH", QFile::encodeName(bin.path()));
    if (c.browserVariable != nullptr) {
      qputenv("BROWSER", c.browserVariable);
    } else {
      // Otherwise a BROWSER from the developer's session, or from an earlier row, would turn an
      // expected false into true.
      qunsetenv("BROWSER");
    }
    EXPECT_EQ(DesktopOpensWebPages(), c.expected) << c.what;
    // OpenDocument gives up on the manual the same way, before asking Qt.
    if (!c.expected) {
      EXPECT_FALSE(OpenDocument(bin.filePath(QStringLiteral("index.html")))) << c.what;
    }
  }
  qputenv("PATH", oldPath);
  // qgetenv returns a null array for an unset variable and an empty one for a variable set to
  // nothing; isNull keeps the two apart.
  if (oldBrowser.isNull()) {
    qunsetenv("BROWSER");
  } else {
    qputenv("BROWSER", oldBrowser);
  }
#endif
}

}  // namespace
}  // namespace norvik
