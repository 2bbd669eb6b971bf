// Prints what mdb-reader sees in a database, one fact per line, so that a test
// can compare it with what it wrote:
//   password <text>|(none)      created <ISO date>      systemtables <a>,<b>...
//   table <name> <rows>         row <table> <field>\t<field>...
// Fields: \N for Null; text with \\, \t, \n escaped; numbers as JavaScript
// prints them; Yes/No 1/0; dates ISO; binary hex; currency as given.
// usage: node read.mjs FILE [PASSWORD]
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, password] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file), password === undefined ? {} : { password });

function field(v) {
  if (v === null || v === undefined) return "\\N";
  if (typeof v === "boolean") return v ? "1" : "0";
  if (v instanceof Date) return v.toISOString();
  if (Buffer.isBuffer(v)) return v.toString("hex");
  if (typeof v === "string") return v.replace(/\\/g, "\\\\").replace(/\t/g, "\\t").replace(/\n/g, "\\n");
  return String(v);
}

const lines = [];
lines.push(`password ${reader.getPassword() ?? "(none)"}`);
lines.push(`created ${reader.getCreationDate()?.toISOString() ?? "(none)"}`);
lines.push(`systemtables ${reader.getTableNames({ normalTables: false, systemTables: true }).join(",")}`);
for (const name of reader.getTableNames()) {
  const table = reader.getTable(name);
  lines.push(`table ${name} ${table.rowCount}`);
  const columns = table.getColumnNames();
  for (const row of table.getData()) lines.push(`row ${name} ${columns.map((c) => field(row[c])).join("\t")}`);
}
process.stdout.write(lines.join("\n") + "\n");
