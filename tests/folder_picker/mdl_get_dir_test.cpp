/*
 * Runs the folder picker and its dialog callback against a scripted shell, so no real dialog
 * opens. A test writes the shell's answers into the fixture's shell object, calls PickFolder or
 * PickFolderCallback, and then compares the recorded calls, arguments and buffers. The two share
 * the stored start folder: PickFolder sets it before the dialog opens and it outlives the call, so
 * the tests of the callback alone run a cancelled pick first.
 */
#include "folder_picker/mdl_get_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include "folder_picker/mdl_get_dir_state.h"
#include "scripted_shell.h"

namespace lorvanta {
namespace {

using testing::FixedOwner;
using testing::ScriptedShell;
using testing::SentMessage;

// What the path buffer must hold when a lookup starts: spaces over its full length, with no NUL.
const std::string kSpaces(kMaxPath, ' ');
constexpr ShellHandle kChosen = 0xC0DE;
constexpr ShellHandle kDialog = 0xD1A;

class PickFolderTest : public ::testing::Test {
 protected:
  // The shell is registered by address. Tests may therefore assign a fresh ScriptedShell to the
  // member without registering it again.
  void SetUp() override { setShellOperations(&shell); }
  // Takes the pointer back before the member it refers to is destroyed.
  void TearDown() override { setShellOperations(nullptr); }

  ScriptedShell shell;
  FixedOwner owner;
};

struct PickCase {
  const char* name;
  ShellHandle browseResult;
  std::string lookupWrites;
  std::int32_t lookupReturns;
  std::u16string expected;
};

// By name: gtest would print the case as raw bytes, pointers included, into
// the test list that test discovery reads.
void PrintTo(const PickCase& c, std::ostream* out) { *out << c.name; }

class PickFolderCases : public PickFolderTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickFolderCases, ResultIsTheLookupTextBeforeItsFirstNulAndTheListIsFreedOnce) {
  const PickCase& c = GetParam();
  shell.browseResult = c.browseResult;
  shell.lookupWrites = c.lookupWrites;
  shell.lookupReturns = c.lookupReturns;

  EXPECT_EQ(PickFolder(owner, u"Pilih Drive :", u"C:\\Lorvanta"), c.expected);

  // A chosen item must be looked up and freed once. A cancelled dialog returns 0, so there is
  // neither a lookup nor anything to free.
  if (c.browseResult == 0) {
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"handle", "lstrcat", "browse"}));
    return;
  }
  EXPECT_EQ(shell.calls,
            (std::vector<std::string>{"handle", "lstrcat", "browse", "lookup", "free"}));
  EXPECT_EQ(shell.lookedUp, std::vector<ShellHandle>{kChosen});
  EXPECT_EQ(shell.lookupBuffers, std::vector<std::string>{kSpaces});
  EXPECT_EQ(shell.freed, std::vector<ShellHandle>{kChosen});
}

// The byte counts are given because a literal alone would end at its first NUL: C:\Data\Proyek has
// 14 characters, so 15 keeps the NUL. The longest path is 259 bytes plus NUL, which fills the
// 260-byte buffer. Without a NUL, whether 260 letters were written or nothing at all, the result
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, PickFolderCases,
    ::testing::Values(
        PickCase{"Cancel", 0, "", 1, u""},
        PickCase{"NormalPick", kChosen, std::string("C:\\Data\\Proyek\0", 15), 1, u"C:\\Data\\Proyek"},
        PickCase{"RootKeepsBackslash", kChosen, std::string("D:\\\0", 4), 1, u"D:\\"},
        PickCase{"TextUnchanged", kChosen, std::string("C:\\Data Lama \\\0", 15), 1,
                 u"C:\\Data Lama \\"},
        PickCase{"NulFirst", kChosen, std::string("\0/old", 5), 1, u""},
        PickCase{"Longest259Bytes", kChosen, std::string(259, 'p') + '\0', 1,
                 std::u16string(259, u'p')},
        PickCase{"NoNulAtAll", kChosen, std::string(kMaxPath, 'x'), 1, u""},
        PickCase{"NothingWritten", kChosen, "", 1, u""},
        PickCase{"SuccessValueNotExamined", kChosen, std::string("C:\\Tetap\0", 9), 0,
                 u"C:\\Tetap"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickFolderTest, BrowseInfoIsFilledAsTheShellExpects) {
  PickFolder(owner, u"Pilih Drive :", u"C:\\Lorvanta");

  const BrowseInfoA& bi = shell.seenInfo;
  EXPECT_EQ(bi.hwndOwner, owner.nativeHandle());
  EXPECT_EQ(bi.pidlRoot, 0u);
  EXPECT_EQ(bi.pszDisplayName, nullptr);
  EXPECT_EQ(bi.lpszTitle, shell.lstrcatFirst);  // the address lstrcatA returned
  EXPECT_EQ(shell.lstrcatSecond, "");
  EXPECT_EQ(shell.seenTitle, "Pilih Drive :");  // still alive while the dialog is open
  EXPECT_EQ(bi.ulFlags, 7u);
  EXPECT_EQ(bi.lpfn, &PickFolderCallback);
  EXPECT_EQ(bi.lParam, 0);
  EXPECT_EQ(bi.iImage, 0);
}

TEST_F(PickFolderTest, EmptyPromptGivesAnEmptyTitle) {
  PickFolder(owner, u"", u"C:\\Lorvanta");
  // An empty prompt still has to give a pointer to an empty text; for a null pointer the shell
  // would have recorded a marker text.
  ASSERT_NE(shell.seenInfo.lpszTitle, nullptr);
  EXPECT_EQ(shell.seenTitle, "");
}

TEST_F(PickFolderTest, StartFolderIsStoredWithOneNulBeforeTheDialogOpensAndKeptAfter) {
  std::u16string storedWhileOpen;
  shell.whileOpen = [&](BrowseInfoA& bi) {
    storedWhileOpen = storedStartFolder();
    bi.lpfn(kDialog, BFFM_INITIALIZED, 0, bi.lParam);
  };

  // A longer folder first, then a shorter one: the five units D, colon, backslash, B and NUL show
  // that nothing of the longer text is left behind.
  PickFolder(owner, u"Pilih Drive :", u"C:\\Program\\Panjang");
  PickFolder(owner, u"Pilih Drive :", u"D:\\B");

  EXPECT_EQ(storedWhileOpen, std::u16string(u"D:\\B\0", 5));
  EXPECT_EQ(storedStartFolder(), std::u16string(u"D:\\B\0", 5));
  EXPECT_EQ(shell.sent, (std::vector<SentMessage>{
                            {kDialog, BFFM_SETSELECTIONA, 1, "C:\\Program\\Panjang"},
                            {kDialog, BFFM_SETSELECTIONA, 1, "D:\\B"}}));
}

TEST_F(PickFolderTest, EmptyStartFolderLeavesTheNulAloneAndSelectsTheEmptyPath) {
  shell.whileOpen = [](BrowseInfoA& bi) { bi.lpfn(kDialog, BFFM_INITIALIZED, 0, 0); };
  PickFolder(owner, u"Pilih Drive :", u"");
  EXPECT_EQ(storedStartFolder(), std::u16string(1, u'\0'));
  EXPECT_EQ(shell.sent, (std::vector<SentMessage>{{kDialog, BFFM_SETSELECTIONA, 1, ""}}));
}

TEST_F(PickFolderTest, ErrorsPassToTheCallerAndTheChosenListIsStillFreed) {
  // The owner's handle is fetched before the dialog opens, so a failure here leaves no item to
  // free.
  shell.failWindowHandle = true;
  EXPECT_THROW(PickFolder(owner, u"Pilih Drive :", u"C:\\"), std::runtime_error);
  EXPECT_EQ(shell.calls, std::vector<std::string>{"handle"});

  shell = ScriptedShell{};
  shell.browseResult = kChosen;
  shell.failLookup = true;
  EXPECT_THROW(PickFolder(owner, u"Pilih Drive :", u"C:\\"), std::runtime_error);
  EXPECT_EQ(shell.freed, std::vector<ShellHandle>{kChosen});
}

class CallbackTest : public PickFolderTest {
 protected:
  void SetUp() override {
    PickFolderTest::SetUp();
    PickFolder(owner, u"Pilih Drive :", u"C:\\Mulai");  // cancelled; leaves sStartFolder
    // Drops the calls recorded by the pick above; the stored start folder lives outside the shell
    // and stays.
    shell = ScriptedShell{};
  }
};

TEST_F(CallbackTest, InitializedSelectsTheStartFolder) {
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_INITIALIZED, 0, 0), 0);
  EXPECT_EQ(shell.sent, (std::vector<SentMessage>{{kDialog, BFFM_SETSELECTIONA, 1, "C:\\Mulai"}}));
  EXPECT_TRUE(shell.lookedUp.empty());
}

// Three lookups return 1, 0 and 2 in turn. Only the value 1 counts as a path, so a single status
// text is sent although the buffer was written each time.
TEST_F(CallbackTest, SelectionChangeShowsThePathOnlyWhenTheLookupReturnsOne) {
  shell.lookupWrites = std::string("C:\\Baru\0", 8);
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA1, 0), 0);
  shell.lookupReturns = 0;
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA2, 0), 0);
  shell.lookupReturns = 2;
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA3, 0), 0);

  EXPECT_EQ(shell.sent, (std::vector<SentMessage>{{kDialog, BFFM_SETSTATUSTEXTA, 0, "C:\\Baru"}}));
  EXPECT_EQ(shell.lookedUp, (std::vector<ShellHandle>{0xA1, 0xA2, 0xA3}));
  // Every lookup gets a fresh buffer of spaces; the dialog's items are not freed.
  EXPECT_EQ(shell.lookupBuffers, (std::vector<std::string>{kSpaces, kSpaces, kSpaces}));
  EXPECT_TRUE(shell.freed.empty());
}

TEST_F(CallbackTest, OtherMessagesDoNothing) {
  // The list includes the two messages the callback itself sends to the dialog; getting one back
  // must not start a lookup or another send.
  for (std::uint32_t msg : {0u, 3u, 4u, BFFM_SETSTATUSTEXTA, BFFM_SETSELECTIONA, 0xFFFFFFFFu})
    EXPECT_EQ(PickFolderCallback(kDialog, msg, 0xA1, 0x7777), 0) << msg;
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(CallbackTest, AFailingStepIsPassedOverAndNothingEscapes) {
  shell.lookupWrites = std::string("C:\\Baru\0", 8);
  shell.failFromAnsi = true;  // converting the buffer back fails: the status is still sent
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA1, 0), 0);
  EXPECT_EQ(shell.sent, (std::vector<SentMessage>{{kDialog, BFFM_SETSTATUSTEXTA, 0, "C:\\Baru"}}));

  shell = ScriptedShell{};
  shell.failLookup = true;  // counts as a failed lookup: nothing sent
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA1, 0), 0);
  EXPECT_TRUE(shell.sent.empty());

  shell = ScriptedShell{};
  shell.failToAnsi = true;  // no buffer, no lookup; no text to select
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA1, 0), 0);
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_INITIALIZED, 0, 0), 0);
  EXPECT_TRUE(shell.calls.empty());

  shell = ScriptedShell{};
  shell.failSend = true;
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_INITIALIZED, 0, 0), 0);
  EXPECT_EQ(PickFolderCallback(kDialog, BFFM_SELCHANGED, 0xA1, 0), 0);
  // The shell notes a call before it throws, so both failed sends appear here; the lookup between
  // them succeeds with its default return value of 1.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"send", "lookup", "send"}));
}

}  // namespace
}  // namespace lorvanta
