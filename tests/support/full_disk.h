#pragma once
// A full disk, as SQLite sees it: while FullDisk::full is set, every write SQLite makes fails
// with ENOSPC. One FullDisk at a time; it puts SQLite's own calls back when it goes.
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include <sqlite3.h>

namespace stopline::test {

class FullDisk {
 public:
  static inline bool full = false;

  FullDisk() {
    vfs_ = sqlite3_vfs_find(nullptr);
    write_ = vfs_->xGetSystemCall(vfs_, "write");
    pwrite_ = vfs_->xGetSystemCall(vfs_, "pwrite");
    pwrite64_ = vfs_->xGetSystemCall(vfs_, "pwrite64");
    vfs_->xSetSystemCall(vfs_, "write", reinterpret_cast<sqlite3_syscall_ptr>(fullWrite));
    vfs_->xSetSystemCall(vfs_, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(fullPwrite));
    vfs_->xSetSystemCall(vfs_, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(fullPwrite64));
  }
  ~FullDisk() {
    full = false;
    vfs_->xSetSystemCall(vfs_, nullptr, nullptr);  // every call back to the real one
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  static inline sqlite3_syscall_ptr write_ = nullptr, pwrite_ = nullptr, pwrite64_ = nullptr;
  static ssize_t fullWrite(int fd, const void* b, size_t n) {
    if (full) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(write_)(fd, b, n);
  }
  static ssize_t fullPwrite(int fd, const void* b, size_t n, off_t at) {
    if (full) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(pwrite_)(fd, b, n, at);
  }
  static ssize_t fullPwrite64(int fd, const void* b, size_t n, off64_t at) {
    if (full) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(pwrite64_)(fd, b, n, at);
  }
  sqlite3_vfs* vfs_;
};

}  // namespace stopline::test
