#include "app/startup_code.h"

#include <QFile>

#include <cstdint>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pictavo::StartupCode {
namespace {

struct CodeRange {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
};

// The whole pages of the executable's code segment: the first object dl_iterate_phdr reports is the program.
CodeRange codeRange() {
  CodeRange range;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& found = *static_cast<CodeRange*>(data);
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          // Code only: never a writable segment or the relocated read-only data, whose pages are private copies.
          if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X) || (segment.p_flags & PF_W)) continue;
          const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
          found.start = (begin + page - 1) & ~(page - 1);
          found.end = (begin + segment.p_memsz) & ~(page - 1);
        }
        return 1;
      },
      &range);
  return range;
}

bool traced() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return true;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed() != "0";
  return true;
}

}  // namespace

void letGo() {
  const CodeRange range = codeRange();
  if (range.end <= range.start || traced()) return;
  madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED);
}

}  // namespace pictavo::StartupCode
