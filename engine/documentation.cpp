// Reading a manifest's documentation: one walk over its lines, then the
// default closure; and the details, from a second walk, when asked.

#include <cstdint>
#include <utility>

#include "default_closure.hpp"
#include "findings.hpp"
#include "lines.hpp"
#include "manifest_walk.hpp"
#include "quillmark/documentation.hpp"

namespace quillmark {

Result<Documentation> read_documentation(std::string_view manifest) {
  if (static_cast<std::uint64_t>(manifest.size()) > kMaxManifestSize) {
    return fail(kManifestTooLarge);
  }
  auto reading = engine::walk_manifest(engine::skip_byte_order_mark(manifest), nullptr);
  if (!reading) return std::move(reading).failure();
  engine::mark_enabled_by_default(reading.value());
  return std::move(reading.value().documentation);
}

Result<Details> read_details(const Documentation& documentation) {
  engine::WalkDetails walk;
  auto reading = engine::walk_manifest(documentation.text, &walk);
  if (!reading) return std::move(reading).failure();
  walk.details.findings = engine::find_findings(documentation.text, walk);
  return std::move(walk.details);
}

}  // namespace quillmark
