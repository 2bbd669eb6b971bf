#include "jet/create/create_header.h"

#include <cstring>
#include <ctime>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/create/create_page_image.h"
#include "jet/page/rc4.h"
#include "jet/structure/header.h"

namespace lorvanta::jet::create {

namespace {

constexpr char kEngineName[] = "Standard Jet DB";
constexpr std::uint8_t kFixedStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                        0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                        0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
constexpr std::size_t kEngineBuild = 0x6A;
constexpr std::uint32_t kEngineBuildValue = 8618;
constexpr std::size_t kTrailerMark = 0x98;
constexpr std::uint32_t kTrailerMarkValue = 0x654;
constexpr std::size_t kEngineVersionText = 0x9C;
constexpr std::size_t kCommitArea = 0xE00;
constexpr std::uint16_t kCodePage1252 = 1252;
constexpr std::size_t kMaxPasswordLength = 20;

}  // namespace

// The length counts UTF-16 units, so a character outside the basic plane uses two of the 20.
void checkNewPassword(const std::u16string& password) {
  if (password.size() > kMaxPasswordLength) {
    throwError(ErrorKind::Unsupported, "A database password has at most 20 characters.");
  }
  for (char16_t c : password) {
    if (c == 0) throwError(ErrorKind::Unsupported, "A database password cannot contain U+0000.");
  }
  if (!password.empty() && password.front() == u' ') {
    throwError(ErrorKind::Unsupported, "A database password cannot begin with a space.");
  }
}

PageData newHeaderPage(double creationDate, const std::u16string& password, std::uint32_t databaseKey) {
  checkNewPassword(password);
  PageData page{};
  page[1] = 0x01;
  std::memcpy(&page[format::kHeaderEngineName], kEngineName, sizeof kEngineName);
  page[format::kHeaderVersion] = format::kVersionJet4;
  std::memcpy(&page[format::kHeaderMaskStart], kFixedStart, sizeof kFixedStart);
  putU16(&page[format::kHeaderCodePage], kCodePage1252);
  putU32(&page[format::kHeaderDatabaseKey], databaseKey);
  putU32(&page[kEngineBuild], kEngineBuildValue);
  putU16(&page[format::kHeaderSortOrder], format::kGeneralSortLcid);
  page[format::kHeaderSortVersion] = 0;
  putF64(&page[format::kHeaderCreationDate], creationDate);

  storePassword(page, password);
  rc4Apply(format::kHeaderRc4Key,
           std::span(page).subspan(format::kHeaderMaskStart, format::kHeaderMaskLength));

  putU32(&page[kTrailerMark], kTrailerMarkValue);
  std::memcpy(&page[kEngineVersionText], "4.0", 4);
  // Commit slots as a freshly made file has them: exclusive slot set, users clear.
  for (std::size_t at = kCommitArea; at < format::kPageSize; at += 2) {
    page[at] = at == kCommitArea ? 0x01 : 0x00;
    page[at + 1] = 0x01;
  }
  return page;
}

double oleDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Days since 1899-12-30 of the local calendar date, plus the time of day.
  std::tm midnight = local;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  // timegm reads the local date as if it were UTC, so the division gives whole days without a
  // time-zone or daylight-saving shift.
  std::time_t utcDay = timegm(&midnight);
  // 25569 is the day number of 1970-01-01. Local 1970-01-02 06:00 gives 1 + 25569 here and 0.25
  // below, so 25570.25.
  double days = static_cast<double>(utcDay) / 86400.0 + 25569.0;
  return days + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

}  // namespace lorvanta::jet::create
