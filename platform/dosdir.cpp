#include "platform/dosdir.h"

#include <sys/stat.h>

#include "platform/dos_names.h"

namespace pc {
namespace {
int gLastDosError = 0;
}
}  // namespace pc

int LastDosError() { return pc::gLastDosError; }

std::string GetCurrentDir() { return pc::DosCurrentDir(); }

int ChangeDir(std::string_view path) { return pc::ChangeCurrentDir(path); }
