// Databases grown like the users': tblTabel made early with Access's inline
// maps, then years of rows in other tables (or in tblTabel itself), all put
// in through the engine's insert. Each is made once and kept under the build
// tree (delete the folder to make them again); big files stay out of git.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lorvanta::jet::testing {

enum class Grown {
  FullLeaf25Mb,       // new file, Access layout: tblTabel's key leaf and data page full, a filler table to 25 MiB
  FullLeaf25MbEncoded,  // the same made encoded (database key kGrownDatabaseKey) and grown so
  FullLeaf150Mb,      // the same, past 32,000 pages (the global map has become a reference map)
  FullLeaf1Gb,        // the same, to 1000 MiB
  ThreeLevel60Mb,     // big-multilevel.mdb with tblTabel grown to 60 MiB: a three-level key
  AccessTable8Mb,     // access/V2000_no-password.mdb with its Table1 grown to 8 MiB
  PromotingCommit,    // a small file on which the registration promotes tblTabel's maps and lengthens page 1's map
  FullPageOne,        // the same with page 1's second row padded until page 1 is full: the global map must promote
  // Grown as another widespread writer grows files: page 1's inline row keeps
  // its 69 bytes and its window slides forward past page 0.
  SlidWindow25Mb,        // new file, Access layout, tblTabel's leaf and data page full, a filler table to 25 MiB
  SlidWindow150Mb,       // the same to 150 MiB
  SlidWindowAtEnd,       // the same to 3 MiB, the window ending at the file's end: the new page lies past it
  SlidWindowFullPageOne, // that with page 1 full: the slid map must promote
  BitsClearPastEnd,      // a small file needing new pages, whose global map calls the pages past its end in use
};

inline constexpr std::uint32_t kGrownDatabaseKey = 0x2f6e1d4c;

// The cached file (read it, copy it; do not change it).
std::filesystem::path grownFile(Grown which);

// What page 1's global map row and a map's type look like (for asserting
// that a commit promoted or lengthened them).
std::size_t globalMapRowLength(const std::filesystem::path& file);
std::uint32_t globalMapStart(const std::filesystem::path& file);  // of an inline row
std::uint8_t globalMapType(const std::filesystem::path& file);
std::uint8_t ownedMapType(const std::filesystem::path& file, const std::u16string& password,
                          const std::u16string& table);

}  // namespace lorvanta::jet::testing
