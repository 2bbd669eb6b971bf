// frmSelvandor's behaviour: the four bound handlers, independent of the toolkit.
// The toolkit creates the controls from the design table, calls onLoad() before
// first showing the window and the click handlers on the UI thread.
#pragma once

#include <memory>

#include "database_access/database_access.h"
#include "window/main_window_view.h"

namespace lorvanta {

class FrmSelvandor {
 public:
  FrmSelvandor(MainWindowView& view, DatabaseAccess& database);

  void onLoad();           // pre-fills txtDrive when the probe file exists
  void onCommand1Click();  // "Ok": the code-455 registration
  void onCommand2Click();  // "Cancel"
  void onCommand3Click();  // "...": pick the target folder

  // The registration's connection; empty whenever it is not running.
  std::shared_ptr<Connection> cnDb;

 private:
  MainWindowView& view_;
  DatabaseAccess& database_;
};

inline constexpr std::u16string_view kProbeFile = u"C:\\Tarvosel\\QUR5\\dbQUR.mdb";
inline constexpr std::u16string_view kDefaultTargetFolder = u"C:\\Tarvosel\\QOR54";

}  // namespace lorvanta
