// The look every Qt window of the program shares: Fusion style (desktop themes
// would change paddings), a dialog font whose metrics fit the twip layout, and
// the program icon.
#pragma once

class QApplication;

namespace lorvanta {

// Liberation Sans is metric-compatible with the dialog font the layout was
// drawn for; at 11 px one line fits 17 px and three lines fit 45 px.
inline constexpr const char* kDialogFontFamily = "Liberation Sans";
inline constexpr int kDialogFontPixelSize = 11;

void applyProgramLook(QApplication& application);

}  // namespace lorvanta
