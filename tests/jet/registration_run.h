// The registration run through the real Linux database access, as "Ok" runs
// it, with a window that only records what it was told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "database_access/database_access.h"
#include "registration/registration.h"

namespace lorvanta::jet::testing {

class RecordingWindow : public RegistrationView {
 public:
  explicit RecordingWindow(std::u16string folder) : folder_(std::move(folder)) {}
  std::u16string driveText() const override { return folder_; }
  void showMessage(const std::u16string& text) override { messages.push_back(toUtf8(text)); }
  void close() override { closed = true; }

  std::vector<std::string> messages;
  bool closed = false;

 private:
  std::u16string folder_;
};

inline void registerOnce(RecordingWindow& window, const std::u16string& password) {
  auto access = makePlatformDatabaseAccess();
  std::shared_ptr<Connection> cnDb;
  runRegistration(window, *access, cnDb, password);
  EXPECT_EQ(cnDb, nullptr);
}

// The messages of one run on the database in `folder`.
inline std::vector<std::string> registrationMessages(const std::filesystem::path& folder,
                                                     const std::u16string& password) {
  RecordingWindow window(fromUtf8(folder.string()));
  registerOnce(window, password);
  return window.messages;
}

}  // namespace lorvanta::jet::testing
