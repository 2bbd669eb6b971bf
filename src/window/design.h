// The static design of the one window, frmSelvandor: every toolkit builds the
// window from this table and nothing moves or recaptions a control at run time.
#pragma once

#include <array>
#include <string_view>

namespace lorvanta {

enum class ControlKind { Label, TextBox, Button };

struct ControlDesign {
  std::string_view name;  // Label2, txtDrive, Command1, ...
  ControlKind kind;
  std::u16string_view caption;  // shown as is; no character is an access key
  int left, top, width, height;  // twips, from the client area's top-left corner
  int tabIndex;
};

struct WindowDesign {
  std::string_view name;
  std::u16string_view caption;
  int clientWidth, clientHeight;  // twips
};

inline constexpr int kTwipsPerInch = 1440;

// Twips to pixels at the given dots per inch (15 twips per pixel at 96 dpi).
constexpr int twipsToPixels(int twips, int dpi) { return twips * dpi / kTwipsPerInch; }

extern const WindowDesign kFrmSelvandor;
extern const std::array<ControlDesign, 6> kFrmSelvandorControls;  // in creation order

// Names of the controls the handlers refer to.
inline constexpr std::string_view kTxtDrive = "txtDrive";
inline constexpr std::string_view kCommand1 = "Command1";  // "Ok"
inline constexpr std::string_view kCommand2 = "Command2";  // "Cancel"
inline constexpr std::string_view kCommand3 = "Command3";  // "..."

// The message boxes' caption.
inline constexpr std::u16string_view kApplicationTitle = u"Lorvanta";

}  // namespace lorvanta
