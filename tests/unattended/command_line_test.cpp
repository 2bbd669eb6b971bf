// Both programs' arguments, as tables: what each command line asks for.
#include "unattended/command_line.h"

#include <gtest/gtest.h>

#include "common/utf16.h"

namespace lorvanta {
namespace {

struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::string folder;   // Register and Check
  std::string logFile;  // Lorvanta.exe
  std::string problem;  // Refuse: a part of the sentence
};

std::string describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& a : arguments) text += "[" + a + "] ";
  return text;
}

void expectParsed(const CommandLine& line, const Case& c) {
  EXPECT_EQ(toUtf8(line.problem).find("Rahasia"), std::string::npos) << "a value typed as a password was repeated";
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(toUtf8(line.folder), c.folder);
  EXPECT_EQ(toUtf8(line.logFile), c.logFile);
  EXPECT_NE(toUtf8(line.problem).find(c.problem), std::string::npos) << toUtf8(line.problem);
  if (c.action != Action::Refuse) {
    EXPECT_EQ(line.problem, u"");
  }
}

TEST(GnuCommandLine, Table) {
  const Case cases[] = {
      {{}, Action::Window, "", "", ""},
      {{"--help"}, Action::Help, "", "", ""},
      {{"--version"}, Action::Version, "", "", ""},
      {{"--folder", "C:\\Tarvosel\\QOR54", "--no-window"}, Action::Register, "C:\\Tarvosel\\QOR54", "", ""},
      {{"--no-window", "--folder=/srv/Tarvosel QOR54"}, Action::Register, "/srv/Tarvosel QOR54", "", ""},
      {{"--folder", "C:\\x", "--check"}, Action::Check, "C:\\x", "", ""},
      {{"--check", "--no-window", "--folder", "C:\\x"}, Action::Refuse, "", "", "exclude each other"},
      {{"--folder", "--no-window", "--check"}, Action::Check, "--no-window", "", ""},  // the value, whatever it is
      {{"--folder", "C:\\x", "--no-window", "--log", "/srv/log/lorvanta.log"}, Action::Register, "C:\\x",
       "/srv/log/lorvanta.log", ""},
      {{"--log=l.log", "--check", "--folder=C:\\x"}, Action::Check, "C:\\x", "l.log", ""},
      {{"--log", "l.log"}, Action::Refuse, "", "", "need --folder PATH"},
      {{"--folder", "C:\\x", "--no-window", "--log"}, Action::Refuse, "", "", "'--log' requires an argument"},
      {{"--folder", "a", "--folder", "b", "--no-window"}, Action::Register, "b", "", ""},
      {{"--folder", "", "--no-window"}, Action::Register, "", "", ""},
      {{"--folder", "C:\\x", "--no-window", "--help"}, Action::Help, "", "", ""},
      {{"--bogus"}, Action::Refuse, "", "", "unrecognized option '--bogus'"},
      {{"-h"}, Action::Refuse, "", "", "unrecognized option '-h'"},
      {{"--HELP"}, Action::Refuse, "", "", "unrecognized option '--HELP'"},
      {{"--bogus", "--help"}, Action::Refuse, "", "", "'--bogus'"},
      // No option: a file handed over by the desktop, ignored, so the window opens.
      {{"somefile.mdb"}, Action::Window, "", "", ""},
      {{"/home/budi/dbQOR.mdb", "-"}, Action::Window, "", "", ""},
      {{"--folder", "C:\\x", "--no-window", "extra"}, Action::Register, "C:\\x", "", ""},
      {{"extra", "-x"}, Action::Refuse, "", "", "unrecognized option '-x'"},
      {{"--folder"}, Action::Refuse, "", "", "'--folder' requires an argument"},
      {{"--help=1"}, Action::Refuse, "", "", "'--help' doesn't allow an argument"},
      {{"--check=yes", "--folder", "x"}, Action::Refuse, "", "", "'--check' doesn't allow"},
      {{"--folder", "C:\\x"}, Action::Refuse, "", "", "--folder needs --no-window or --check"},
      {{"--no-window"}, Action::Refuse, "", "", "need --folder PATH"},
      {{"--check"}, Action::Refuse, "", "", "need --folder PATH"},
      {{"--password", "x"}, Action::Refuse, "", "", "unrecognized option '--password'"},
      {{"--password=Rahasia"}, Action::Refuse, "", "", "unrecognized option '--password'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.arguments));
    const CommandLine line = parseGnuCommandLine(c.arguments);
    expectParsed(line, c);
    if (c.action == Action::Refuse) {
      EXPECT_EQ(line.folder, u"");
    }
  }
}

TEST(WindowsCommandLine, Table) {
  const Case cases[] = {
      {{}, Action::Window, "", "", ""},
      {{"/?"}, Action::Help, "", "", ""},
      {{"/HELP"}, Action::Help, "", "", ""},
      {{"/folder", "C:\\Tarvosel\\QOR54", "/quiet"}, Action::Register, "C:\\Tarvosel\\QOR54", "", ""},
      {{"/FOLDER", "C:\\Program Files\\QOR54", "/Quiet"}, Action::Register, "C:\\Program Files\\QOR54", "", ""},
      {{"-folder", "C:\\x", "-quiet"}, Action::Register, "C:\\x", "", ""},
      {{"/folder:C:\\x", "/quiet", "/log:C:\\l.log"}, Action::Register, "C:\\x", "C:\\l.log", ""},
      {{"/quiet", "/Log", "C:\\log file.txt", "/Folder", "D:\\"}, Action::Register, "D:\\", "C:\\log file.txt", ""},
      {{"/folder", "C:\\x", "/CHECK"}, Action::Check, "C:\\x", "", ""},
      {{"/check", "/folder", "C:\\x", "/log", "l"}, Action::Check, "C:\\x", "l", ""},
      {{"/check", "/quiet", "/folder", "C:\\x", "/log", "l"}, Action::Refuse, "C:\\x", "l", "exclude each other"},
      {{"/bogus", "/quiet"}, Action::Refuse, "", "", "Unknown option: /bogus"},
      {{"/quite", "/folder", "C:\\x"}, Action::Refuse, "", "", "/quite"},
      // No option: a file dropped on Lorvanta.exe, ignored, so the window opens.
      {{"C:\\Users\\budi\\Desktop\\dbQOR.mdb"}, Action::Window, "", "", ""},
      {{"somefile.mdb", "/"}, Action::Window, "", "", ""},
      {{"/folder", "C:\\x", "/quiet", "extra"}, Action::Register, "C:\\x", "", ""},
      {{"extra", "/bogus"}, Action::Refuse, "", "", "Unknown option: /bogus"},
      {{"/folder"}, Action::Refuse, "", "", "/folder needs a value"},
      {{"/folder", "C:\\x", "/quiet", "/log"}, Action::Refuse, "C:\\x", "", "/log needs a value"},
      {{"/folder", "C:\\x"}, Action::Refuse, "C:\\x", "", "/folder needs /quiet or /check"},
      {{"/folder", "C:\\x", "/log", "l"}, Action::Refuse, "C:\\x", "l", "/folder needs /quiet or /check"},
      {{"/quiet"}, Action::Refuse, "", "", "need /folder PATH"},
      {{"/check"}, Action::Refuse, "", "", "need /folder PATH"},
      {{"/quiet:yes", "/folder", "x"}, Action::Refuse, "", "", "/quiet takes no value."},
      {{"/Check:Rahasia", "/folder", "x"}, Action::Refuse, "", "", "/Check takes no value."},
      {{"/password", "x"}, Action::Refuse, "", "", "Unknown option: /password"},
      {{"/password:Rahasia"}, Action::Refuse, "", "", "Unknown option: /password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.arguments));
    std::vector<std::u16string> arguments;
    for (const auto& a : c.arguments) arguments.push_back(fromUtf8(a));
    expectParsed(parseWindowsCommandLine(arguments), c);
  }
}

// A typo never opens a box on a PC the script runs on when /quiet is there.
TEST(WindowsCommandLine, QuietIsSeenWhereverItStands) {
  const struct {
    std::vector<std::u16string> arguments;
    bool quiet;
  } cases[] = {
      {{u"/bogus", u"/QUIET"}, true},
      {{u"/folder", u"x", u"/log", u"l", u"-Quiet"}, true},
      {{u"/folder", u"x"}, false},
      {{u"/?"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWindowsCommandLine(c.arguments).quiet, c.quiet);
}

}  // namespace
}  // namespace lorvanta
