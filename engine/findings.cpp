#include "findings.hpp"

#include <cstddef>
#include <string_view>

#include "lines.hpp"
#include "name_index.hpp"

namespace quillmark::engine {
namespace {

/// The candidates and what is known of them across the whole manifest: which
/// dependencies are documented in some table, and which are enabled as
/// `dep:NAME`.
class Findings {
 public:
  Findings(std::string_view text, const WalkDetails& walk)
      : walk_(walk),
        target_hashes_(hash_names(walk.dep_target_text, walk.dep_targets)),
        enabled_as_dep_(walk.dep_target_text, walk.dep_targets, target_hashes_),
        dependencies_(dependency_names(text, walk.candidates)),
        dependency_hashes_(hash_names(text, dependencies_)),
        dependency_index_(text, dependencies_, dependency_hashes_),
        first_(dependencies_.size()),
        documented_(dependencies_.size(), false) {
    for (std::size_t place = 0; place < walk.dep_targets.size(); ++place) {
      enabled_as_dep_.add(place);
    }
    std::size_t place = 0;
    for (const Candidate& candidate : walk.candidates) {
      if (candidate.kind != ItemKind::dependency) continue;
      first_[place] = dependency_index_.add(place);
      if (candidate.documented) documented_[first_[place]] = true;
      ++place;
    }
  }

  /// The findings, in the order of the candidates.
  std::vector<Finding> report() const {
    std::vector<Finding> findings;
    std::vector<bool> reported(dependencies_.size(), false);
    std::size_t place = 0;
    for (const Candidate& candidate : walk_.candidates) {
      Finding finding;
      finding.kind = candidate.kind;
      finding.name = candidate.name;
      finding.position = candidate.position;
      if (candidate.kind == ItemKind::feature) {
        if (!candidate.documented && !starts_with(candidate.name, "_")) {
          findings.push_back(finding);
        }
        continue;
      }
      const std::size_t first = first_[place++];
      const std::size_t enabler = enabled_as_dep_.find(candidate.name);
      if (!candidate.optional || candidate.dev || reported[first]) {
        continue;
      } else if (candidate.documented && enabler != NameIndex::npos) {
        finding.reason = FindingReason::hidden_by_dep;
        finding.enabled_by = walk_.dep_enablers[enabler];
      } else if (!documented_[first] && enabler == NameIndex::npos) {
        finding.reason = FindingReason::undocumented;
      } else {
        continue;
      }
      reported[first] = true;
      findings.push_back(finding);
    }
    return findings;
  }

 private:
  /// The name of every dependency candidate, as a span of `text`, which
  /// the names view.
  static std::vector<TextSpan> dependency_names(std::string_view text,
                                                const std::vector<Candidate>& candidates) {
    std::vector<TextSpan> names;
    for (const Candidate& candidate : candidates) {
      if (candidate.kind != ItemKind::dependency) continue;
      names.push_back(span_in(text, candidate.name));
    }
    return names;
  }

  const WalkDetails& walk_;
  const std::vector<std::uint64_t> target_hashes_;  // of every `dep:NAME` entry's NAME
  NameIndex enabled_as_dep_;
  const std::vector<TextSpan> dependencies_;  // every dependency candidate's name
  const std::vector<std::uint64_t> dependency_hashes_;
  NameIndex dependency_index_;
  std::vector<std::size_t> first_;  // each dependency candidate's first place
  std::vector<bool> documented_;    // at first places: documented in some table
};

}  // namespace

std::vector<Finding> find_findings(std::string_view text, const WalkDetails& walk) {
  return Findings(text, walk).report();
}

}  // namespace quillmark::engine
