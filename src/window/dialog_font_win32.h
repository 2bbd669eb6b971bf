// The system's standard dialog font at the screen's scale.
#pragma once

#include <windows.h>

namespace lorvanta {

// "MS Shell Dlg 2" at 8 points, or a pixel or two smaller when the labels of
// the design would not fit their boxes in it: font metrics differ between
// systems, and a label must show its lines whole, without further wrapping.
HFONT createDialogFont(int dpi);

}  // namespace lorvanta
