// ADO's interfaces and identifiers as the toolchain publishes them (mingw-w64's
// adoint.h and adoid.h), never the program's own declarations: a slot or a
// parameter type that the program declares differently shows in the log.
// Built for Windows 7, adoint.h gives the ADO 2.x interfaces (_Connection
// 00000550, Recordset15 0000050E), the ones the program asks for. The header
// needs -fpermissive, and its complaints are silenced here only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <adoint.h>
// After adoint.h: its declarations name the identifiers that adoid.h defines as macros at first.
#include <adoid.h>
#pragma GCC diagnostic pop
