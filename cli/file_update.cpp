// The parts of a file's update that do not depend on the system; the rest is
// in file_update_posix.cpp and file_update_windows.cpp.
#include "file_update.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "file_update_shared.hpp"

namespace quillmark::cli {

namespace update {

const char* const kFileChanged = "the file changed while it was being updated; nothing was written";
const char* const kFileChangedWhileRead = "the file changed while it was being read";

void at_step(const UpdateHook& hook, std::string_view step) {
  if (hook.at != nullptr) hook.at(hook.context, step);
}

void at_step(const ReplaceOptions& options, std::string_view step) {
  at_step(options.hook, step);
}

bool same_file(const FileUpdate::Identity& a, const FileUpdate::Identity& b) {
  return a.device == b.device && a.file == b.file;
}

bool same_state(const FileUpdate::Identity& a, const FileUpdate::Identity& b) {
  return same_file(a, b) && a.size == b.size && a.modified == b.modified &&
         a.modified_nanoseconds == b.modified_nanoseconds && a.changed == b.changed &&
         a.changed_nanoseconds == b.changed_nanoseconds;
}

namespace {

/// A hidden name for the temporary file, whose length does not depend on the
/// file's own name (so that a name near the system's limit can be replaced).
/// It need not be secret, only unlikely to be taken: the file is created
/// exclusively, and another name is tried when it is.
std::string temporary_file_name(unsigned long process, unsigned attempt) {
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(process) << 32;
  x += 0x9E3779B97F4A7C15u * (attempt + 1u);
  // SplitMix64's finaliser spreads the bits.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  std::string name = ".quillmark-";
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(x >> shift) & 0xFu];
  name += ".tmp";
  return name;
}

}  // namespace

std::string candidate_name(const ReplaceOptions& options, unsigned long process, unsigned attempt) {
  if (attempt == 0 && !options.first_temporary_name.empty()) return options.first_temporary_name;
  return temporary_file_name(process, attempt);
}

}  // namespace update

FileUpdate::FileUpdate(FileUpdate&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(other.handle_),
      folder_(other.folder_),
      name_(std::move(other.name_)),
      content_(std::move(other.content_)),
      identity_(other.identity_),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_) {
  other.handle_ = kNoHandle;
  other.folder_ = kNoHandle;
}

FileUpdate::~FileUpdate() {
  if (handle_ != kNoHandle) close_handle(handle_);
  if (folder_ != kNoHandle) close_handle(folder_);
}

}  // namespace quillmark::cli
