#include "registration/registration.h"

#include <exception>

#include "common/registration_row.h"
#include "common/utf16.h"
#include "database_access/connection_string.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kDone = u"Selesai";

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
  using namespace registration_row;
  rsTabel.setCollect(u"KdTab", std::u16string(kKdTab));
  rsTabel.setCollect(u"KdRec", std::u16string(kKdRec));
  rsTabel.setCollect(u"Uraian", std::u16string(kUraian));
  rsTabel.setCollect(u"Singkat", std::u16string(kSingkat));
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
  window.showMessage(std::u16string(registration_row::kInsertFailed) + u"\r\n" + description);
}

}  // namespace lorvanta
