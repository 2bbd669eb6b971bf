#include "registration/registration.h"

#include <exception>

#include "common/utf16.h"
#include "database_access/connection_string.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kDone = u"Selesai";
constexpr std::u16string_view kFailed = u"Insert gagal.\r\n";

// Releases the record set, then the connection, on every way out of a run,
// also when a message box itself throws.
class ReleaseInOrder {
 public:
  ReleaseInOrder(std::shared_ptr<Recordset>& rsTabel, std::shared_ptr<Connection>& cnDb)
      : rsTabel_(rsTabel), cnDb_(cnDb) {}
  ReleaseInOrder(const ReleaseInOrder&) = delete;
  ReleaseInOrder& operator=(const ReleaseInOrder&) = delete;
  ~ReleaseInOrder() { release(); }

  void release() {
    rsTabel_.reset();
    cnDb_.reset();
  }

 private:
  std::shared_ptr<Recordset>& rsTabel_;
  std::shared_ptr<Connection>& cnDb_;
};

void addCode455(Recordset& rsTabel) {
  rsTabel.addNew();
  rsTabel.setCollect(u"KdTab", u"06");
  rsTabel.setCollect(u"KdRec", u"455");
  rsTabel.setCollect(u"Uraian", u"Surat Setoran Pajak (SSP)");
  rsTabel.setCollect(u"Singkat", u"SSP");
  rsTabel.update();
}

}  // namespace

void runRegistration(RegistrationView& window, DatabaseAccess& database,
                     std::shared_ptr<Connection>& cnDb, const std::u16string& dbPassword) {
  std::shared_ptr<Recordset> rsTabel;
  ReleaseInOrder releaser(rsTabel, cnDb);
  std::u16string description;
  // One trap over the whole run, showing messages and closing included: any
  // failure, whatever raised it, ends in the failure message.
  try {
    cnDb = database.createConnection();
    const std::u16string targetFolder = window.driveText();
    cnDb->setConnectionString(buildConnectionString(targetFolder, dbPassword));
    cnDb->open();
    rsTabel = database.createRecordset();
    rsTabel->open(std::u16string(kExistenceQuery), *cnDb, adOpenKeyset, adLockOptimistic,
                  adOptionUnspecified);
    if (rsTabel->eof()) addCode455(*rsTabel);
    releaser.release();
    window.showMessage(std::u16string(kDone));
    window.close();
    return;
  } catch (const DatabaseError& error) {
    description = error.description();
  } catch (const std::exception& error) {
    description = fromUtf8(error.what());
  }
  // The objects are still held while the message is on screen; the releaser
  // drops them once it has been closed.
  window.showMessage(std::u16string(kFailed) + description);
}

}  // namespace lorvanta
