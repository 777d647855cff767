/*
 * Turns the plain C records that a member source returns into owned C++ values. list_members calls
 * the source's list, copies either the failure message or each member's texts, and gives the
 * records back through release as it returns, so its result holds no pointer into them.
 */
#include "cargo_members.hpp"

#include <cstddef>
#include <string_view>

namespace quillmark::cli {
namespace {

constexpr std::size_t P = sizeof(void*);
// Moving or resizing a field stops the build here; the Rust side's own checks must change along
// with these.
static_assert(sizeof(qm_member) == 8 * P, "qm_member layout");
static_assert(offsetof(qm_member, version) == 2 * P, "qm_member layout");
static_assert(offsetof(qm_member, manifest_path) == 4 * P, "qm_member layout");
static_assert(offsetof(qm_member, readme) == 6 * P, "qm_member layout");
static_assert(offsetof(qm_member, readme_len) == 7 * P, "qm_member layout");
static_assert(sizeof(qm_members) == 5 * P, "qm_members layout");
static_assert(offsetof(qm_members, message) == 2 * P, "qm_members layout");
static_assert(offsetof(qm_members, status) == 4 * P, "qm_members layout");
static_assert(sizeof(qm_member_source) == 2 * P, "qm_member_source layout");

std::string text(const char* data, std::size_t size) {
  // With size 0 the pointer is never used, so it may be null.
  return size == 0 ? std::string() : std::string(data, size);
}

}  // namespace

Result<std::vector<WorkspaceMember>> list_members(const qm_member_source& source,
                                                  const std::optional<std::string>& manifest_path) {
  const qm_members* listed = manifest_path
                                 ? source.list(manifest_path->data(), manifest_path->size())
                                 : source.list(nullptr, 0);
  // Copied first and released after, whatever happens in between.
  struct Release {
    const qm_member_source& source;
    const qm_members* listed;
    // Runs once the return value is built, and also when a copy throws.
    ~Release() { source.release(listed); }
  } release{source, listed};
  if (listed->status != QM_MEMBERS_LISTED) return fail(text(listed->message, listed->message_len));
  std::vector<WorkspaceMember> members;
  members.reserve(listed->count);
  for (std::size_t i = 0; i < listed->count; ++i) {
    const qm_member& member = listed->members[i];
    WorkspaceMember copy{text(member.name, member.name_len),
                         text(member.version, member.version_len),
                         text(member.manifest_path, member.manifest_path_len), std::nullopt};
    // A non-null pointer with length 0 gives an empty string, not nullopt.
    if (member.readme != nullptr) copy.readme = text(member.readme, member.readme_len);
    members.push_back(std::move(copy));
  }
  return members;
}

}  // namespace quillmark::cli
