// Lorvanta.exe under Wine, checked from outside as a user sees it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>

#include "app_driver.h"

namespace lorvanta::test {
namespace {

// Each test starts its own copy of the program, looks up its windows, acts on them through
// messages and compares what is then on screen. Clicks are posted, so the program reacts in its
// own time: tests poll with waitUntil for something that must happen, and pause with Sleep before
// checking that something did not. Expected sizes are written for 96 dpi and go through scaled
// before they are compared. The RunningProgram in each test ends its copy on leaving the scope,
// also after a failed assertion.
constexpr wchar_t kLabel2Text[] =
    L"Ini untuk menambahkan Kode Dokumen Lampiran \r\n"
    L"455 - Surat Setoran Pajak (SSP) \r\n"
    L"Sebagai tindak lanjut PMK Nomor : 107/PMK.010/2015";

// The vertical resolution stands for both directions. The screen's device context is borrowed and
// must be released.
int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Pixels at 96 dpi to pixels at the screen's scale, through twips.
int scaled(int pixelsAt96) { return pixelsAt96 * 15 * screenDpi() / 1440; }

// A row is matched to a child window by index alone, so a control added to the window needs its
// row at the same place in the Z order.
struct ExpectedControl {
  const wchar_t* className;
  const wchar_t* text;
  int left, top, width, height;  // pixels at 96 dpi
  bool tabStop;
};

// In Z order, which is the Tab order: Label1, txtDrive, Command1, Command2, Label2, Command3.
const ExpectedControl kControls[] = {
    {L"Static", L"Folder QOR :", 10, 60, 65, 17, false},
    {L"Edit", L"", 76, 58, 207, 19, true},
    {L"Button", L"Ok", 89, 90, 77, 25, true},
    {L"Button", L"Cancel", 179, 90, 77, 25, true},
    {L"Static", kLabel2Text, 12, 7, 275, 45, false},
    {L"Button", L"...", 286, 56, 24, 23, true},
};

// Null while no such box is visible, so the same call serves to wait for its opening and for its
// closing.
HWND messageBoxOf(const RunningProgram& program) {
  return program.findDialog([](HWND w) { return textOf(w) == L"Lorvanta"; });
}

// The dialog is known by its prompt label, not by its caption.
HWND folderDialogOf(const RunningProgram& program) {
  return program.findDialog([](HWND w) {
    for (HWND child : childrenInZOrder(w))
      if (classOf(child) == L"Static" && textOf(child) == L"Pilih Drive :") return true;
    return false;
  });
}

std::vector<HWND> visibleChildren(HWND parent, const std::wstring& className) {
  std::vector<HWND> found;
  for (HWND child : childrenInZOrder(parent))
    if (classOf(child) == className && IsWindowVisible(child)) found.push_back(child);
  return found;
}

// Serves the failure message of the browse test, so it lists hidden labels too.
std::vector<std::wstring> staticTexts(HWND parent) {
  std::vector<std::wstring> texts;
  for (HWND child : childrenInZOrder(parent))
    if (classOf(child) == L"Static") texts.push_back(textOf(child));
  return texts;
}

TEST(WindowE2eTest, FrameCaptionSizeAndPlace) {
  RunningProgram program;
  const HWND main = program.mainWindow();
  EXPECT_EQ(textOf(main), L"Insert Kode 455 - Surat Setor Pajak (SSP)");

  RECT client;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height. At 144 dpi
  // the width of 324 becomes 4860 twips and then 4860 * 144 / 1440 = 486 pixels.
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, scaled(324));
  EXPECT_EQ(client.bottom, scaled(128));

  RECT frame;
  GetWindowRect(main, &frame);
  // One pixel of tolerance, because an odd difference between screen and window cannot be halved
  // exactly.
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  const LONG style = GetWindowLongW(main, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(main, GWL_EXSTYLE);
  // WS_CAPTION consists of two bits, one of them WS_BORDER; a test for non-zero would accept a
  // window with a border and no caption.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the frame must not be resizable";
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW) << "a tool window has a small caption";
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << "it would get a task-bar button";
  const HWND owner = GetWindow(main, GW_OWNER);
  ASSERT_NE(owner, nullptr) << "an unowned window gets a task-bar button";
  EXPECT_FALSE(IsWindowVisible(owner));
}

TEST(WindowE2eTest, ControlsTextsPositionsAndTabOrder) {
  RunningProgram program;
  const std::vector<HWND> children = childrenInZOrder(program.mainWindow());
  ASSERT_EQ(children.size(), std::size(kControls));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& expected = kControls[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " " << testing::PrintToString(std::wstring(expected.text)));
    const HWND control = children[i];
    EXPECT_EQ(classOf(control), expected.className);
    EXPECT_EQ(textOf(control), expected.text);
    const RECT rect = rectInParentClient(control);
    EXPECT_EQ(rect.left, scaled(expected.left));
    EXPECT_EQ(rect.top, scaled(expected.top));
    EXPECT_EQ(rect.right - rect.left, scaled(expected.width));
    EXPECT_EQ(rect.bottom - rect.top, scaled(expected.height));
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    EXPECT_EQ((style & WS_TABSTOP) != 0, expected.tabStop);
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_TRUE(IsWindowEnabled(control));
    if (expected.className == std::wstring(L"Button")) {
      EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "no button is the default";
    }
    if (expected.className == std::wstring(L"Static")) {
      EXPECT_TRUE(style & SS_NOPREFIX) << "no access keys";
    }
    if (expected.className == std::wstring(L"Edit")) {
      EXPECT_TRUE(style & ES_AUTOHSCROLL);
      EXPECT_FALSE(style & ES_MULTILINE);
    }
  }

  // Focus starts in txtDrive; Tab goes Ok, Cancel, "..." and back, never to a label.
  const HWND txtDrive = children[1];
  ASSERT_EQ(program.focus(), txtDrive);
  for (const HWND next : {children[2], children[3], children[5], txtDrive}) {
    program.pressKey(program.focus(), VK_TAB);
    EXPECT_TRUE(waitUntil([&] { return program.focus() == next; }, 3000ms))
        << "focus went to " << testing::PrintToString(textOf(program.focus()));
  }
}

TEST(WindowE2eTest, EnterAndEscPressNothing) {
  RunningProgram program;
  const HWND txtDrive = program.control(L"Edit", L"");
  const HWND cancel = program.control(L"Button", L"Cancel");
  ASSERT_EQ(program.focus(), txtDrive);
  program.pressKey(txtDrive, VK_RETURN);
  program.pressKey(txtDrive, VK_ESCAPE);
  // Also with a button focused: Enter goes to no default button.
  program.pressKey(txtDrive, VK_TAB);
  program.pressKey(program.mainWindow(), VK_TAB);
  // Two Tabs lead from txtDrive over Ok to Cancel. Cancel is the telling place for Enter and Esc,
  // because pressing it would end the program.
  ASSERT_TRUE(waitUntil([&] { return program.focus() == cancel; }, 3000ms));
  program.pressKey(cancel, VK_RETURN);
  program.pressKey(cancel, VK_ESCAPE);
  // There is no event to wait for when nothing should happen, so a wrongly pressed button gets a
  // second to show its effect.
  Sleep(1000);
  EXPECT_TRUE(program.running());
  EXPECT_TRUE(IsWindowVisible(program.mainWindow()));
  EXPECT_EQ(messageBoxOf(program), nullptr);
}

TEST(WindowE2eTest, CancelEndsTheProgramWithStatusZero) {
  RunningProgram program;
  program.click(program.control(L"Button", L"Cancel"));
  EXPECT_EQ(program.waitForExit(), 0);
}

// Windows starts a program with the path of a file dropped on it: no option,
// so the window opens as without it.
TEST(WindowE2eTest, AFileDroppedOnTheProgramOpensTheWindow) {
  for (const wchar_t* arguments : {L"C:\\somefile.mdb", L"\"C:\\Data QOR\\dbQOR.mdb\" other.txt"}) {
    RunningProgram program(programPath(), programFolder(), arguments);
    ASSERT_NE(program.mainWindow(), nullptr);
    EXPECT_EQ(textOf(program.mainWindow()), L"Insert Kode 455 - Surat Setor Pajak (SSP)");
    program.click(program.control(L"Button", L"Cancel"));
    EXPECT_EQ(program.waitForExit(), 0);
  }
}

TEST(WindowE2eTest, CloseButtonEndsTheProgramWithStatusZero) {
  RunningProgram program;
  // The same command the caption's close button gives, so the way through the system menu is
  // covered as well.
  PostMessageW(program.mainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(program.waitForExit(), 0);
}

// Looks the name up in the registry without creating the provider. Where it is registered, opening
// fails for another reason, and the exact text is not demanded.
bool jetProviderRegistered() {
  CLSID ignored;
  return SUCCEEDED(CLSIDFromProgID(L"Microsoft.Jet.OLEDB.4.0", &ignored));
}

// Wine has no Jet provider: opening the database fails, and the box must
// say that the provider is missing.
TEST(WindowE2eTest, OkOnAFolderReportsTheFailureAndKeepsTheWindow) {
  RunningProgram program;
  const HWND txtDrive = program.control(L"Edit", L"");
  const std::wstring folder = programFolder();
  SendMessageW(txtDrive, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  program.click(program.control(L"Button", L"Ok"));

  HWND box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = messageBoxOf(program)) != nullptr; }));
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.mainWindow());
  std::wstring message;
  const std::wstring prefix = L"Insert gagal.\r\n";
  for (HWND label : visibleChildren(box, L"Static")) {
    const std::wstring text = textOf(label);
    if (text.starts_with(L"Insert gagal.")) message = text;
  }
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << testing::PrintToString(message);
  const std::wstring description = message.substr(prefix.size());
  EXPECT_FALSE(description.empty());
  EXPECT_NE(description.back(), L'\n') << "the message ends in an empty line";
  EXPECT_EQ(description.find(L"CopperLeafStorm"), std::wstring::npos);
  if (!jetProviderRegistered()) {
    EXPECT_EQ(description, L"Provider cannot be found. It may not be properly installed.");
  }

  const std::vector<HWND> buttons = visibleChildren(box, L"Button");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(textOf(buttons[0]), L"OK");
  for (HWND label : visibleChildren(box, L"Static")) {
    if ((GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    const RECT rect = rectInParentClient(label);
    const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
    EXPECT_TRUE(empty || SendMessageW(label, STM_GETICON, 0, 0) == 0) << "the box shows an icon";
  }

  program.click(buttons[0]);
  ASSERT_TRUE(waitUntil([&] { return messageBoxOf(program) == nullptr; }));
  Sleep(300);
  EXPECT_TRUE(program.running());
  EXPECT_TRUE(IsWindowVisible(program.mainWindow()));
  EXPECT_EQ(textOf(txtDrive), folder);
}

TEST(WindowE2eTest, BrowseOpensAtTheProgramFolderAndCancelKeepsTheText) {
  RunningProgram program;
  const HWND txtDrive = program.control(L"Edit", L"");
  // Only a marker to recognise afterwards; the folder need not exist.
  const std::wstring typed = L"C:\\typed before";
  SendMessageW(txtDrive, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  program.click(program.control(L"Button", L"..."));

  HWND dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = folderDialogOf(program)) != nullptr; }));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), program.mainWindow());
  // The status line shows the selected folder: the program's own. The shell
  // may take its time to open the tree that far the first time.
  const std::wstring folder = programFolder();
  // The labels are read afresh on every poll, as the status line changes while the tree opens.
  // Case is ignored, since the shell may spell the path differently from programFolder.
  EXPECT_TRUE(waitUntil([&] {
    for (HWND label : childrenInZOrder(dialog))
      if (classOf(label) == L"Static" && lstrcmpiW(textOf(label).c_str(), folder.c_str()) == 0)
        return true;
    return false;
  }, 30000ms)) << "no status line with " << testing::PrintToString(folder) << " among "
               << testing::PrintToString(staticTexts(dialog));

  // Has the effect of the dialog's own Cancel button without depending on its caption.
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(waitUntil([&] { return folderDialogOf(program) == nullptr; }));
  Sleep(300);
  EXPECT_TRUE(program.running());
  EXPECT_EQ(textOf(txtDrive), typed);
}

}  // namespace
}  // namespace lorvanta::test
