#pragma once

// The version block the program carries in its own file, in place of the
// version resource a Windows program has. TCEVersionInfo::GetInfo finds it in
// any file by its opening marker and reads it up to its closing marker:
//
//   <opening marker>\n
//   \VarFileInfo\Translation=040904E4\n
//   \StringFileInfo\040904E4\CompanyName=...\n
//   ...one "path=value" line per version key...
//   <closing marker>
//
// Values are UTF-8 and end at the line break. Paths are looked up as the
// Windows version API does: without regard to letter case, and with a run of
// backslashes taken as one separator.
//
// Each marker is written as two halves. The block joins them at compile time;
// the reader joins them at run time, so the reader's own code never holds a
// marker in one piece and cannot be mistaken for a block when it scans the
// program file it is linked into.
#define ORVA_VERSION_BLOCK_BEGIN_HEAD "\x7f" "ORVA"
#define ORVA_VERSION_BLOCK_BEGIN_TAIL "-VERSION-BLOCK{"
#define ORVA_VERSION_BLOCK_END_HEAD "}ORVA"
#define ORVA_VERSION_BLOCK_END_TAIL "-VERSION-BLOCK" "\x7f"
