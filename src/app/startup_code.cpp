#include "app/startup_code.h"

#include "capture/store/capture_work.h"
#include "platform/memory/process_allocator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdint>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace pictavo::StartupCode {
namespace {

struct PageRange {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
};

// The whole pages of an object's segments that are never written: its code and its read-only data (the relocation
// tables the loader read, constants, unwinding tables). None for an object the loader had to write into (text
// relocations), whose pages are copies, nor for the kernel's vDSO, which no file backs.
std::vector<PageRange> readOnlyRanges(const dl_phdr_info& object) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const auto vdso = std::uintptr_t(getauxval(AT_SYSINFO_EHDR));
  std::vector<PageRange> ranges;
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    if (segment.p_type == PT_DYNAMIC) {
      for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + segment.p_vaddr);
           entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL))) return {};
    }
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = object.dlpi_addr + segment.p_vaddr;
    if (vdso >= begin && vdso < begin + segment.p_memsz) return {};
    // Never a writable segment: the relocated read-only data lies in one, its pages private copies.
    if (segment.p_flags & PF_W) continue;
    const PageRange range{(begin + page - 1) & ~(page - 1), (begin + segment.p_memsz) & ~(page - 1)};
    if (range.end > range.start) ranges.push_back(range);
  }
  return ranges;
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
  if (traced()) return;
  // Inside the walk of the loaded objects, which holds the loader's lock: no object is unloaded meanwhile, so its
  // pages cannot have become another mapping's.
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void*) {
        for (const PageRange& range : readOnlyRanges(*object))
          madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED);
        return 0;
      },
      nullptr);
}

void releaseLater(std::chrono::milliseconds delay) {
  QTimer::singleShot(delay, qApp, [] {
    CaptureWork::queue().async([] {
      memory::releaseFreedMemory();
      letGo();
    });
  });
}

}  // namespace pictavo::StartupCode
