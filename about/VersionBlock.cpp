// The program's version block (format in VersionBlock.h). Linked into the
// executable itself, so the About box reads the build number from the very
// file that runs, as it would from a Windows version resource.

#include "about/VersionBlock.h"

#ifndef ORVA_VERSION_STRING
#error "ORVA_VERSION_STRING must come from the build (the CMake project version)"
#endif
#ifndef ORVA_PRODUCT_VERSION
#error "ORVA_PRODUCT_VERSION must come from the build"
#endif

#define ORVA_STRING_PATH "\\StringFileInfo\\040904E4\\"

namespace {

// In a section of its own and marked used, so neither the compiler nor the
// linker drops it although no code refers to it. A build with debug
// information holds an identical copy in it, after the loaded sections.
[[gnu::used, gnu::section(".orva_version")]] const char kOrvaVersionBlock[] =
    ORVA_VERSION_BLOCK_BEGIN_HEAD ORVA_VERSION_BLOCK_BEGIN_TAIL "\n"
    // U.S. English, Windows-1252: the translation a Windows build would carry.
    "\\VarFileInfo\\Translation=040904E4\n"
    ORVA_STRING_PATH "CompanyName=Orva Learning Systems\n"
    ORVA_STRING_PATH "FileDescription=ORVA Vuzode\n"
    ORVA_STRING_PATH "FileVersion=" ORVA_VERSION_STRING "\n"
    ORVA_STRING_PATH "InternalName=\n"
    ORVA_STRING_PATH "LegalCopyright=\n"
    ORVA_STRING_PATH "LegalTrademarks=\n"
    ORVA_STRING_PATH "OriginalFilename=\n"
    ORVA_STRING_PATH "ProductName=ORVA\n"
    ORVA_STRING_PATH "ProductVersion=" ORVA_PRODUCT_VERSION "\n"
    ORVA_STRING_PATH "Comments=\n"
    ORVA_VERSION_BLOCK_END_HEAD ORVA_VERSION_BLOCK_END_TAIL;

} // namespace
