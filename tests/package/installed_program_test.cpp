// The Linux program as the Debian package installs it, unpacked by
// scripts/test-package into a scratch root: on its own X server and the demo
// database of scripts/run, "Ok" adds the row, "Selesai" closed with Enter,
// exit status 0. Without a display: --help, --version, a refused option, and
// the unattended registration and check with their answers, exit statuses
// and log lines, from a program that needs no library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "insert_support.h"
#include "xvfb_session.h"

namespace lorvanta::jet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lorvanta::testing::Child;
using lorvanta::testing::ProgramHome;
using lorvanta::testing::XvfbSession;

// Counts rows by the first two exported fields only, so a row with code 455 is found whatever its
// remaining fields hold.
long rowsOfCode455(const std::vector<std::string>& rows) {
  return std::count_if(rows.begin(), rows.end(),
                       [](const std::string& row) { return row.starts_with(R"("06","455",)"); });
}

TEST(InstalledProgram, OpensOnTheDemoDatabaseAndAddsTheRow) {
  // The null check has to come first, because the next line builds a path from this pointer and a
  // path from null is undefined.
  const char* program = std::getenv("LORVANTA_INSTALLED_PROGRAM");
  ASSERT_NE(program, nullptr) << "LORVANTA_INSTALLED_PROGRAM names no program";
  ASSERT_TRUE(fs::is_regular_file(program)) << program;

  ProgramHome home("lorvanta-installed");
  ASSERT_TRUE(home.made());
  // This is C:\Tarvosel\QOR54\dbQOR.mdb as seen through the prefix. The window gets no --folder
  // below, so the database must lie where the program looks on its own.
  const fs::path database = home.prefix() / "drive_c" / "Tarvosel" / "QOR54" / "dbQOR.mdb";
  fs::create_directories(database.parent_path());
  const CommandResult made = runCommand(std::string(LORVANTA_JETCREATE) + " create " +
                                        quoted(database) +
                                        " --password CopperLeafStorm --table tblTabel --rows 36");
  ASSERT_EQ(made.status, 0) << made.out;
  const auto before = exportedRows(database, "tblTabel");
  ASSERT_EQ(before.size(), 36u);
  ASSERT_EQ(rowsOfCode455(before), 0);
  // Pointing XDG_CONFIG_HOME at an empty folder in the scratch root keeps the settings of whoever
  // runs the test out of the result.
  fs::create_directories(home.root() / "config");

  XvfbSession xvfb;
  ASSERT_TRUE(xvfb.running()) << xvfb.error();
  Child lorvanta = xvfb.start(program, home, {"XDG_CONFIG_HOME=" + (home.root() / "config").string()});
  ASSERT_TRUE(lorvanta.started());

  ASSERT_EQ(xvfb.clickOkAndCloseTheAnswer(), "");
  // Comparing with a filled optional fails both on a nonzero exit status and on an empty optional.
  // The answer must be closed first, since the program is expected to end only after that.
  EXPECT_EQ(lorvanta.waitFor(15s), std::optional<int>(0)) << "no \"Selesai\": the window stayed";

  const auto after = exportedRows(database, "tblTabel");
  EXPECT_EQ(after.size(), 37u);
  // The total of 37 shows that one row was added; matching the whole row shows that it is the
  // right one, present once.
  EXPECT_EQ(std::count(after.begin(), after.end(), R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"), 1);
}


// ---- Without a window ----

struct Ran {
  int status = -1;
  std::string out, err;
};

// Reads in binary so that databases can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Inside single quotes the shell leaves everything alone, including the backslashes of Windows
// paths. Only a single quote needs care: it closes the string, adds an escaped quote and opens it
// again, so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The installed program with nothing but these variables: no DISPLAY, no
// WAYLAND_DISPLAY, no Qt platform chosen.
Ran runBare(const ProgramHome& home, const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments) {
  std::string command = "env -i PATH=/usr/bin:/bin";
  // The variables must stand before the program, because env takes NAME=value words as settings
  // only until the first word that is not one.
  for (const auto& variable : environment) command += " " + shellQuoted(variable);
  // Needs LORVANTA_INSTALLED_PROGRAM to be set, as a string built from null is undefined. SetUp
  // checks this, and its failed assertion keeps the test body from running.
  command += " " + shellQuoted(std::getenv("LORVANTA_INSTALLED_PROGRAM"));
  for (const auto& argument : arguments) command += " " + shellQuoted(argument);
  // Both files are overwritten by the next run in the same home, so their text is copied into the
  // result before returning.
  const fs::path out = home.root() / "stdout.txt", err = home.root() / "stderr.txt";
  const int raw = std::system((command + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null").c_str());
  Ran ran;
  // std::system returns a wait status, not an exit status. A death by signal becomes 128 plus its
  // number, as shells report it: an abort (signal 6) gives 134 and cannot pass for an ordinary
  // status 1.
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  ran.out = fileText(out);
  ran.err = fileText(err);
  return ran;
}

const std::string kUsage = "Usage: lorvanta [--folder PATH (--no-window | --check) [--log FILE]]\n";

// GoogleTest builds a new fixture object for every test, so databases, settings and logs written
// by one test are not seen by the next.
class InstalledProgramWithoutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("LORVANTA_INSTALLED_PROGRAM");
    ASSERT_NE(program, nullptr) << "LORVANTA_INSTALLED_PROGRAM names no program";
    ASSERT_TRUE(home_.made());
    // The settings folder is made here because std::ofstream, which writes lorvanta.ini in a later
    // test, does not create folders.
    fs::create_directories(home_.root() / "config" / "lorvanta");
  }

  Ran run(const std::vector<std::string>& arguments) {
    return runBare(home_, {"HOME=" + home_.root().string(), "WINEPREFIX=" + home_.prefix().string(),
                           "XDG_CONFIG_HOME=" + (home_.root() / "config").string()},
                   arguments);
  }

  // Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
  // void. The path is therefore returned even when creating the database failed.
  fs::path makeDemoDatabase() {
    const fs::path database = home_.prefix() / "drive_c" / "Tarvosel" / "QOR54" / "dbQOR.mdb";
    fs::create_directories(database.parent_path());
    const CommandResult made = runCommand(std::string(LORVANTA_JETCREATE) + " create " + quoted(database) +
                                          " --password CopperLeafStorm --table tblTabel --rows 36");
    EXPECT_EQ(made.status, 0) << made.out;
    return database;
  }

  ProgramHome home_{"lorvanta-unattended"};
};

// The runs without a window load no library, Qt least of all: lorvanta needs
// none, and the window is its own program in the package's libexec folder.
TEST_F(InstalledProgramWithoutWindow, NeedsNoLibraryAndLeavesTheWindowToItsOwnProgram) {
  const fs::path program = std::getenv("LORVANTA_INSTALLED_PROGRAM");
  const CommandResult unattended = runCommand("readelf --dynamic " + quoted(program));
  // The status is checked too, since a readelf that failed would also print no "(NEEDED)" line and
  // the next check would pass for nothing.
  EXPECT_EQ(unattended.status, 0) << unattended.out;
  EXPECT_EQ(unattended.out.find("(NEEDED)"), std::string::npos) << unattended.out;
  // Two steps up from the program give the install root: for /usr/bin/lorvanta the window is
  // expected at /usr/libexec/lorvanta/lorvanta-window.
  const fs::path window = program.parent_path().parent_path() / "libexec" / "lorvanta" / "lorvanta-window";
  ASSERT_TRUE(fs::is_regular_file(window)) << window;
  const CommandResult windowed = runCommand("readelf --dynamic " + quoted(window));
  EXPECT_NE(windowed.out.find("libQt6Widgets"), std::string::npos) << windowed.out;
}

TEST_F(InstalledProgramWithoutWindow, HelpVersionAndARefusedOption) {
  const Ran help = run({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with(kUsage)) << help.out;
  EXPECT_NE(help.out.find("--no-window"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Ran version = run({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_TRUE(version.out.starts_with("lorvanta (Lorvanta) " LORVANTA_VERSION_TEXT "\n")) << version.out;
  EXPECT_EQ(version.err, "");

  // Each case pairs a command line with the first line of its message; the usage and the help hint
  // follow in all of them. The third case has an otherwise complete set of options, so --password
  // alone causes the refusal.
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } refused[] = {
      {{"--bogus"}, "lorvanta: unrecognized option '--bogus'\n"},
      {{"--folder", "C:\\Tarvosel\\QOR54"}, "lorvanta: --folder needs --no-window or --check\n"},
      {{"--password", "x", "--folder", "C:\\Tarvosel\\QOR54", "--no-window"},
       "lorvanta: unrecognized option '--password'\n"},
      {{"--folder", "C:\\Tarvosel\\QOR54", "--no-window", "--check"},
       "lorvanta: --no-window and --check exclude each other\n"},
  };
  for (const auto& r : refused) {
    const Ran ran = run(r.arguments);
    // Status 2 is kept for a wrong command line, apart from 1 for a failed run and 3 for a check
    // that does not find the code.
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, r.problem + kUsage + "Try 'lorvanta --help' for more information.\n");
  }
}

// Without a display and without options: a message naming what is missing
// and where to go instead, and status 1, not the toolkit's abort.
TEST_F(InstalledProgramWithoutWindow, WithoutADisplaySaysSoAndEndsWithOne) {
  const Ran ran = run({});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(ran.out, "");
  for (const char* text : {"no display", "DISPLAY", "WAYLAND_DISPLAY", "--no-window", "lorvanta --help"}) {
    EXPECT_NE(ran.err.find(text), std::string::npos) << ran.err;
  }
}

// One demo database, the runs in order: each answer, status and what the
// file holds afterwards.
TEST_F(InstalledProgramWithoutWindow, RegistersAndChecksOnTheDemoDatabase) {
  const fs::path database = makeDemoDatabase();
  const std::string hostFolder = database.parent_path().string();
  const std::string untouched = fileText(database);

  Ran ran = run({"--folder", "C:\\Tarvosel\\QOR54", "--check"});
  EXPECT_EQ(ran.out, "Kode 455 belum ada.\n");
  EXPECT_EQ(ran.status, 3);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
  // binary databases.
  EXPECT_TRUE(fileText(database) == untouched) << "the check wrote to the database";

  // The folders were created as Tarvosel/QOR54, so this lower-case path is found only if the
  // lookup ignores case, as Windows does, on a file system that may not.
  ran = run({"--folder", "c:\\tarvosel\\qor54", "--no-window"});
  EXPECT_EQ(ran.out, "Selesai\n");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.status, 0);
  auto rows = exportedRows(database, "tblTabel");
  EXPECT_EQ(rows.size(), 37u);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"), 1);
  EXPECT_EQ(readerRows(database, u"CopperLeafStorm", "tblTabel").size(), 37u);

  // A repeated registration gives the same answer and status but must leave 37 rows, not 38. It
  // also covers the --folder=PATH form and the options in the other order.
  ran = run({"--no-window", "--folder=" + hostFolder});  // a host path: there already
  EXPECT_EQ(ran.out, "Selesai\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(exportedRows(database, "tblTabel").size(), 37u);

  const std::string registered = fileText(database);
  ran = run({"--check", "--folder", hostFolder});
  EXPECT_EQ(ran.out, "Kode 455 sudah ada.\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_TRUE(fileText(database) == registered) << "the check wrote to the database";

  ran = run({"--folder", "C:\\Tarvosel\\Lain", "--no-window"});
  EXPECT_EQ(ran.out, "Insert gagal.\nCould not find file 'C:\\Tarvosel\\Lain\\dbQOR.mdb'.\n");
  EXPECT_EQ(ran.status, 1);
  ran = run({"--folder", "C:\\Tarvosel\\Lain", "--check"});
  EXPECT_EQ(ran.out, "Pemeriksaan gagal.\nCould not find file 'C:\\Tarvosel\\Lain\\dbQOR.mdb'.\n");
  EXPECT_EQ(ran.status, 1);

  // The password of the settings file, never shown.
  std::ofstream(home_.root() / "config" / "lorvanta" / "lorvanta.ini") << "[Database]\nDbPassword=BukanSandinya\n";
  // The stream that wrote the settings was a temporary, closed at the end of its statement, so the
  // file is complete before this run reads it.
  ran = run({"--folder", "C:\\Tarvosel\\QOR54", "--no-window"});
  EXPECT_EQ(ran.out, "Insert gagal.\nNot a valid password.\n");
  EXPECT_EQ(ran.status, 1);
  ran = run({"--folder", "C:\\Tarvosel\\QOR54", "--check"});
  EXPECT_EQ(ran.out, "Pemeriksaan gagal.\nNot a valid password.\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(fileText(database) == registered);
}

// Two runs into one log: a labelled line each, the reason on the same line;
// standard output as without the log.
TEST_F(InstalledProgramWithoutWindow, LogGetsALabelledLinePerRun) {
  makeDemoDatabase();
  const std::string log = (home_.root() / "bersama" / "lorvanta.log").string();
  fs::create_directories(home_.root() / "bersama");
  Ran ran = run({"--folder", "C:\\Tarvosel\\QOR54", "--no-window", "--log", log});
  EXPECT_EQ(ran.out, "Selesai\n");
  EXPECT_EQ(ran.status, 0);
  ran = run({"--log=" + log, "--check", "--folder", "C:\\Tarvosel\\Lain"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "Pemeriksaan gagal.\nCould not find file 'C:\\Tarvosel\\Lain\\dbQOR.mdb'.\n");

  // The zeroed buffer and the length of one less keep the name terminated even if gethostname cuts
  // it short.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // Taken from the account database by effective user id, because the program runs with a cleared
  // environment and has no USER variable to go by.
  const std::string user = getpwuid(geteuid())->pw_name;
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)";
  const std::string who = " \\| computer=" + std::string(host) + " \\| user=" + user + " \\| version=" +
                          LORVANTA_VERSION_TEXT;
  // The failed run prints its answer and reason on two lines, but in the log " | " joins them, so
  // one run stays one line.
  const std::regex expected(stamp + who + R"( \| folder=C:\\Tarvosel\\QOR54 \| Selesai\n)" + stamp + who +
                            R"( \| folder=C:\\Tarvosel\\Lain \| Pemeriksaan gagal\. \| Could not find file )"
                            R"('C:\\Tarvosel\\Lain\\dbQOR\.mdb'\.\n)");
  const std::string written = fileText(log);
  // regex_match must cover the whole text, so this also proves that the second run appended to the
  // log and that nothing else was written.
  EXPECT_TRUE(std::regex_match(written, expected)) << written;

  // A log that cannot be opened stops the run before it starts.
  ran = run({"--folder", "C:\\Tarvosel\\QOR54", "--no-window", "--log", "/no/such/folder/x.log"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(ran.err.starts_with("lorvanta: the log file '/no/such/folder/x.log' cannot be opened: ")) << ran.err;
}

// Calls runBare directly to leave WINEPREFIX out. With only HOME set, the prefix falls back to
// HOME/.wine, which does not exist here, and C: is looked up as dosdevices/c: below it.
TEST_F(InstalledProgramWithoutWindow, NamesTheMissingPrefixAndTheFolderSearched) {
  const std::string home = home_.root().string();
  const Ran ran = runBare(home_, {"HOME=" + home}, {"--folder", "C:\\Tarvosel\\QOR54", "--no-window"});
  EXPECT_EQ(ran.out, "Insert gagal.\nCould not find file 'C:\\Tarvosel\\QOR54\\dbQOR.mdb'. There is no Wine prefix at " +
                         home + "/.wine (WINEPREFIX is not set); the folder searched was " + home +
                         "/.wine/dosdevices/c:/Tarvosel/QOR54.\n");
  EXPECT_EQ(ran.status, 1);
}

}  // namespace
}  // namespace lorvanta::jet::testing
