#include "app/startup_code.h"

#include "capture/store/capture_work.h"
#include "platform/memory/process_allocator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <array>
#include <cstdint>
#include <utility>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pictavo::StartupCode {
namespace {

// Whether an object's pages are not the file's: the loader wrote into its code (text relocations), or it is the
// kernel's vDSO, which no file backs.
bool notFromItsFile(const dl_phdr_info& object) {
  static const auto vdso = std::uintptr_t(getauxval(AT_SYSINFO_EHDR));
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    const std::uintptr_t begin = object.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && vdso >= begin && vdso < begin + segment.p_memsz) return true;
    if (segment.p_type != PT_DYNAMIC) continue;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(begin); entry->d_tag != DT_NULL; ++entry)
      if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL))) return true;
  }
  return false;
}

// Lets go of the whole pages of an object's segments that are never written: its code and its read-only data (the
// relocation tables the loader read, constants, unwinding tables).
void letGoOf(const dl_phdr_info& object) {
  static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  if (notFromItsFile(object)) return;
  // The program headers lie in the first segment: all read before any is let go, or reading the next one would
  // map that segment's first pages straight back (two megabytes of a file the kernel keeps in large pieces).
  std::array<std::pair<std::uintptr_t, std::uintptr_t>, 16> ranges{};
  std::size_t count = 0;
  for (int i = 0; i < object.dlpi_phnum && count < ranges.size(); ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    // Never a writable segment: the relocated read-only data lies in one, its pages private copies.
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
    const std::uintptr_t begin = object.dlpi_addr + segment.p_vaddr;
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1), end = (begin + segment.p_memsz) & ~(page - 1);
    if (end > first) ranges[count++] = {first, end};
  }
  for (std::size_t i = 0; i < count; ++i)
    madvise(reinterpret_cast<void*>(ranges[i].first), ranges[i].second - ranges[i].first, MADV_DONTNEED);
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
        letGoOf(*object);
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
