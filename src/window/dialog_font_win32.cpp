/*
 * Picks the largest dialog font in which the design's labels still fit. createDialogFont() steps
 * down one pixel at a time, selects each candidate into a screen DC and lets labelsFit() measure
 * it. The caller owns the returned font and must delete it.
 */
#include "window/dialog_font_win32.h"

#include <string>
#include <string_view>

#include "window/design.h"

namespace lorvanta {

namespace {

constexpr int kPoints = 8;
constexpr int kSmallestPoints = 6;

HFONT createFont(int pixelHeight) {
  // A negative height asks for the character height, without internal leading, which is what point
  // sizes refer to.
  return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
}

// Every line of every label within its box, in the font selected into dc.
bool labelsFit(HDC dc, int dpi) {
  TEXTMETRICW metrics;
  // Without metrics nothing can be measured, so the current size is accepted.
  if (!GetTextMetricsW(dc, &metrics)) return true;
  for (const ControlDesign& control : kFrmSelvandorControls) {
    if (control.kind != ControlKind::Label) continue;
    const std::wstring text(control.caption.begin(), control.caption.end());
    int lines = 0;
    // The <= counts an empty caption, or one ending in CR LF, as having a last empty line.
    for (std::size_t start = 0; start <= text.size(); ++lines) {
      std::size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.data() + start, static_cast<int>(end - start), &extent);
      if (extent.cx > twipsToPixels(control.width, dpi)) return false;
      start = end + 2;
    }
    if (lines * metrics.tmHeight > twipsToPixels(control.height, dpi)) return false;
  }
  return true;
}

}  // namespace

HFONT createDialogFont(int dpi) {
  // At 96 dpi these are 11 and 8, so heights 11, 10, 9 and 8 are tried; if none fits, 8 is kept.
  const int largest = MulDiv(kPoints, dpi, 72);
  const int smallest = MulDiv(kSmallestPoints, dpi, 72);
  HDC screen = GetDC(nullptr);
  if (!screen) return createFont(largest);
  HFONT font = nullptr;
  for (int height = largest; height >= smallest; --height) {
    if (font) DeleteObject(font);
    font = createFont(height);
    HGDIOBJ previous = SelectObject(screen, font);
    const bool fits = labelsFit(screen, dpi);
    // A font must be out of the DC before the next round can delete it.
    SelectObject(screen, previous);
    if (fits) break;
  }
  ReleaseDC(nullptr, screen);
  return font;
}

}  // namespace lorvanta
