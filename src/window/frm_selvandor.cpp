#include "window/frm_selvandor.h"

#include "folder_picker/mdl_get_dir.h"
#include "host/host.h"
#include "registration/registration.h"
#include "settings/settings.h"

namespace lorvanta {

FrmSelvandor::FrmSelvandor(MainWindowView& view, DatabaseAccess& database)
    : view_(view), database_(database) {}

void FrmSelvandor::onLoad() {
  if (host::ordinaryFileExists(std::u16string(kProbeFile)))
    view_.setDriveText(std::u16string(kDefaultTargetFolder));
}

// The password is read again on every click, so an edited settings file counts without a restart.
void FrmSelvandor::onCommand1Click() { runRegistration(view_, database_, cnDb, dbPassword()); }

void FrmSelvandor::onCommand2Click() { view_.close(); }

void FrmSelvandor::onCommand3Click() {
  const std::u16string picked = PickFolder(view_, u"Pilih Drive :", host::folderDialogStart());
  if (!picked.empty()) view_.setDriveText(picked);
}

}  // namespace lorvanta
