/*
 * Holds the window's captions, twip positions and tab indexes as constant data.
 */
#include "window/design.h"

namespace lorvanta {

const WindowDesign kFrmSelvandor{
    "frmSelvandor", u"Insert Kode 455 - Surat Setor Pajak (SSP)", 4860, 1920};

// The last number is the tab index, independent of row order: Label1 has 0 but takes no focus, so
// txtDrive with 1 comes first. The Win32 window also derives control identifiers from the row
// position.
const std::array<ControlDesign, 6> kFrmSelvandorControls{{
    {"Label2", ControlKind::Label,
     u"Ini untuk menambahkan Kode Dokumen Lampiran \r\n"
     u"455 - Surat Setoran Pajak (SSP) \r\n"
     u"Sebagai tindak lanjut PMK Nomor : 107/PMK.010/2015",
     180, 105, 4125, 675, 4},
    {"Label1", ControlKind::Label, u"Folder QOR :", 150, 900, 975, 255, 0},
    {"txtDrive", ControlKind::TextBox, u"", 1140, 870, 3105, 285, 1},
    {"Command3", ControlKind::Button, u"...", 4290, 840, 360, 345, 5},
    {"Command1", ControlKind::Button, u"Ok", 1335, 1350, 1155, 375, 2},
    {"Command2", ControlKind::Button, u"Cancel", 2685, 1350, 1155, 375, 3},
}};

}  // namespace lorvanta
