/*
 * Produces the system tables of a new database: their layouts, the object rows that name
 * containers and tables, and the rights rows for those objects. The Id in an object row is the key
 * that ties the rights rows to it, so catalogRows and accessControlRows must be given the same
 * user tables with their definition pages already assigned. Row builders fill values by position,
 * so the column order in systemTableLayouts binds them too.
 */
#include "jet/create/create_catalog.h"

namespace lorvanta::jet::create {

namespace {

using format::ColumnType;

// Fixed ids for objects that have no definition page. Tables use their page number as id, and
// pages stay below 524288 (0x80000), so the two ranges cannot meet.
constexpr std::int32_t kTablesId = 0x0F000001;
constexpr std::int32_t kDatabasesId = 0x0F000002;
constexpr std::int32_t kRelationshipsId = 0x0F000003;
constexpr std::int32_t kMSysDbId = 0x10000000;
// Goes through int32 so that the value is -2147483648, as a signed Long holds it, and not
// +2147483648.
constexpr std::int64_t kSystemObject = static_cast<std::int32_t>(0x80000000u);
// Added by system() to the flags of the Owner and SID columns, which hold account ids.
constexpr std::uint8_t kSidColumn = 0x20;

// Account ids of the default workgroup as Jet stores them (two-byte SIDs):
// the engine, the database's owner, and the two groups on the Tables container.
const std::vector<std::uint8_t> kEngineSid = {0xA7, 0x31};
const std::vector<std::uint8_t> kOwnerSid = {0xA6, 0x33};
const std::vector<std::uint8_t> kUsersSid = {0xA7, 0x33};
const std::vector<std::uint8_t> kAdminsSid = {0xA7, 0x36};

ColumnDesign col(const char16_t* name, ColumnType type, std::uint16_t size = 0) {
  ColumnDesign c;
  c.name = name;
  c.type = type;
  c.size = size;
  // System text columns are declared without compressed unicode, whatever the design's default is.
  c.unicodeCompression = false;
  return c;
}

IndexDesign index(const char16_t* name, std::vector<std::u16string> columns, bool primary = false) {
  IndexDesign i;
  i.name = name;
  for (auto& c : columns) i.columns.push_back({c, true});
  i.primaryKey = primary;
  return i;
}

// Lays the table out, then adjusts what the general layout cannot know: the exact index flags and
// the mark on account id columns.
TableLayout system(const char16_t* name, const std::vector<ColumnDesign>& columns,
                   const std::vector<IndexDesign>& indexes, std::vector<std::uint8_t> flags) {
  TableLayout t = layoutTable(name, columns, indexes, true);
  // Replaces the flags the layout chose, matched by position. The list must follow the order of
  // the real indexes and be no longer than they are.
  for (std::size_t i = 0; i < flags.size(); ++i) t.realIndexes[i].flags = flags[i];
  for (auto& c : t.columns) {
    if (c.design.name == u"Owner" || c.design.name == u"SID") c.flags |= kSidColumn;
  }
  return t;
}

Value integer(std::int64_t v, ColumnType type) {
  Value out = integerValue(v);
  // Sets the column's own type over the one integerValue chose, so one helper serves Long, Integer
  // and Yes/No columns.
  out.type = type;
  return out;
}

Value bytes(const std::vector<std::uint8_t>& b, ColumnType type) {
  Value v;
  v.type = type;
  v.null = false;
  v.bytes = b;
  return v;
}

// Builds one MSysObjects row. The subscripts are positions in that table's column list, where 2 is
// Name, 6 is Owner and 14 is LvProp; adding or moving a column there means changing them and the
// count of 17. Columns not set here stay null.
Row object(std::int32_t id, std::int32_t parent, const std::u16string& name, std::int16_t type,
           std::int64_t flags, double created, const std::vector<std::uint8_t>& owner,
           const std::vector<std::uint8_t>& properties = {}) {
  Row r(17, nullValue());
  r[0] = integer(id, format::kTypeLong);
  r[1] = integer(parent, format::kTypeLong);
  r[2] = textValue(name);
  r[3] = integer(type, format::kTypeInteger);
  r[4] = realValue(created);
  r[5] = realValue(created);
  r[6] = bytes(owner, format::kTypeBinary);
  r[7] = integer(flags, format::kTypeLong);
  // A table without properties gets a null LvProp, not an empty value.
  if (!properties.empty()) r[14] = bytes(properties, format::kTypeOle);
  return r;
}

// Builds one MSysACEs row: object id, account, rights mask and inheritance, in that table's column
// order.
Row ace(std::int32_t object, const std::vector<std::uint8_t>& sid, std::int32_t rights,
        bool inheritable) {
  return {integer(object, format::kTypeLong), bytes(sid, format::kTypeBinary),
          integer(rights, format::kTypeLong), integer(inheritable ? 1 : 0, format::kTypeBoolean)};
}

}  // namespace

std::vector<TableLayout> systemTableLayouts() {
  using namespace format;
  std::vector<TableLayout> out;
  // Both indexes carry the unique bit (0x01), so Id cannot repeat, nor can a name under the same
  // parent.
  out.push_back(system(
      u"MSysObjects",
      {col(u"Id", kTypeLong), col(u"ParentId", kTypeLong), col(u"Name", kTypeText, 255),
       col(u"Type", kTypeInteger), col(u"DateCreate", kTypeDateTime),
       col(u"DateUpdate", kTypeDateTime), col(u"Owner", kTypeBinary, 510),
       col(u"Flags", kTypeLong), col(u"Database", kTypeMemo), col(u"Connect", kTypeMemo),
       col(u"ForeignName", kTypeText, 255), col(u"RmtInfoShort", kTypeBinary, 510),
       col(u"RmtInfoLong", kTypeOle), col(u"Lv", kTypeOle), col(u"LvProp", kTypeOle),
       col(u"LvModule", kTypeOle), col(u"LvExtra", kTypeOle)},
      {index(u"ParentIdName", {u"ParentId", u"Name"}), index(u"Id", {u"Id"}, true)},
      {0x81, 0x81}));
  // 0x88 holds the required bit (0x08) but not the unique one, because an object has a row for
  // each account: the Tables container alone has three.
  out.push_back(system(u"MSysACEs",
                       {col(u"ObjectId", kTypeLong), col(u"SID", kTypeBinary, 510),
                        col(u"ACM", kTypeLong), col(u"FInheritable", kTypeBoolean)},
                       {index(u"ObjectId", {u"ObjectId"})}, {0x88}));
  // The key needs all three columns, since one query object can have several rows with the same
  // Attribute, told apart by Order.
  out.push_back(system(
      u"MSysQueries",
      {col(u"ObjectId", kTypeLong), col(u"Attribute", kTypeByte), col(u"Order", kTypeBinary, 510),
       col(u"Name1", kTypeText, 255), col(u"Name2", kTypeText, 255),
       col(u"Expression", kTypeMemo), col(u"Flag", kTypeInteger), col(u"LvExtra", kTypeLong)},
      {index(u"ObjectIdAttribute", {u"ObjectId", u"Attribute", u"Order"}, true)}, {0x81}));
  // 0x82 holds the ignore-nulls bit (0x02) without the unique bit, so a relationship or table name
  // may appear in several rows.
  out.push_back(system(
      u"MSysRelationships",
      {col(u"szRelationship", kTypeText, 255), col(u"grbit", kTypeLong),
       col(u"ccolumn", kTypeLong), col(u"icolumn", kTypeLong), col(u"szObject", kTypeText, 255),
       col(u"szColumn", kTypeText, 255), col(u"szReferencedObject", kTypeText, 255),
       col(u"szReferencedColumn", kTypeText, 255)},
      {index(u"szRelationship", {u"szRelationship"}), index(u"szObject", {u"szObject"}),
       index(u"szReferencedObject", {u"szReferencedObject"})},
      {0x82, 0x82, 0x82}));
  return out;
}

// Gives the three containers under the root, MSysDb under Databases, the four system tables, then
// the user tables. User table names must differ from each other and from the system tables' names,
// because all of them share the Tables parent and the ParentIdName index is unique.
std::vector<Row> catalogRows(const std::vector<UserTableEntry>& userTables, double created) {
  const std::int32_t root = format::kObjectRootParent;
  std::vector<Row> rows = {
      object(kTablesId, root, u"Tables", format::kObjectTypeContainer, kSystemObject, created, kEngineSid),
      object(kDatabasesId, root, u"Databases", format::kObjectTypeContainer, kSystemObject, created, kEngineSid),
      object(kRelationshipsId, root, u"Relationships", format::kObjectTypeContainer, kSystemObject, created,
             kEngineSid),
      object(kMSysDbId, kDatabasesId, u"MSysDb", 2, kSystemObject, created, kOwnerSid),
      object(kMSysObjectsPage, kTablesId, u"MSysObjects", format::kObjectTypeTable, kSystemObject, created,
             kEngineSid),
      object(kMSysACEsPage, kTablesId, u"MSysACEs", format::kObjectTypeTable, kSystemObject, created, kEngineSid),
      object(kMSysQueriesPage, kTablesId, u"MSysQueries", format::kObjectTypeTable, kSystemObject, created,
             kEngineSid),
      object(kMSysRelationshipsPage, kTablesId, u"MSysRelationships", format::kObjectTypeTable, kSystemObject,
             created, kEngineSid),
  };
  for (const UserTableEntry& t : userTables) {
    // The definition page doubles as the object's id. Flags of 0 and the owner's account set a
    // user table apart from the system tables, which carry kSystemObject and the engine's account.
    rows.push_back(object(static_cast<std::int32_t>(t.tdefPage), kTablesId, t.name,
                          format::kObjectTypeTable, 0, created, kOwnerSid, t.properties));
  }
  return rows;
}

// Rights masks as Jet grants them on a new database's objects.
std::vector<Row> accessControlRows(const std::vector<UserTableEntry>& userTables) {
  // Each id here must also be an Id in catalogRows, or the rights would belong to no object. There
  // are 16 fixed rows and three more for each user table, so two user tables give 22.
  std::vector<Row> rows = {
      ace(kTablesId, kAdminsSid, 983294, true),
      ace(kTablesId, kOwnerSid, 1048319, true),
      ace(kTablesId, kUsersSid, 1048319, true),
      ace(kDatabasesId, kOwnerSid, 393216, false),
      ace(kRelationshipsId, kAdminsSid, 983294, true),
      ace(kRelationshipsId, kOwnerSid, 393217, false),
      ace(kRelationshipsId, kUsersSid, 1048575, true),
      ace(kMSysDbId, kOwnerSid, 393230, false),
      ace(kMSysDbId, kUsersSid, 14, false),
      ace(kMSysObjectsPage, kOwnerSid, 393216, false),
      ace(kMSysObjectsPage, kUsersSid, 20, false),
      ace(kMSysACEsPage, kOwnerSid, 393216, false),
      ace(kMSysQueriesPage, kOwnerSid, 393216, false),
      ace(kMSysQueriesPage, kUsersSid, 20, false),
      ace(kMSysRelationshipsPage, kOwnerSid, 917504, false),
      ace(kMSysRelationshipsPage, kUsersSid, 20, false),
  };
  // A user table gets the Tables container's accounts, as Access grants them.
  for (const UserTableEntry& t : userTables) {
    auto id = static_cast<std::int32_t>(t.tdefPage);
    // This mask is wider than the one the same account has on the container, 1048319 against
    // 983294, so it cannot simply be copied from there. The rows are not inheritable, unlike the
    // container's.
    rows.push_back(ace(id, kAdminsSid, 1048319, false));
    rows.push_back(ace(id, kOwnerSid, 1048319, false));
    rows.push_back(ace(id, kUsersSid, 1048319, false));
  }
  return rows;
}

}  // namespace lorvanta::jet::create
