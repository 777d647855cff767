// The C entry that the Rust adapter calls once per invocation. It runs the
// driver over a RustHost and turns every way out of it into a qm_outcome: no
// exception leaves this function.
#include <exception>
#include <string>
#include <string_view>

#include "driver.hpp"
#include "rustc/host_abi.h"
#include "rustc/rust_host.hpp"

namespace {

qm_outcome abandon(const qm_host& table, std::string_view message) noexcept {
  if (table.abandon(table.ctx, message.data(), message.size()) != QM_STATUS_OK) {
    return QM_OUTCOME_HOST_FAILED;
  }
  return QM_OUTCOME_ABANDONED;
}

// An exception out of the front end is a fault of the macro (memory exhausted,
// a broken invariant), not of the user's crate: report it as such.
qm_outcome abandon_internal(const qm_host& table, const char* what) noexcept {
  static constexpr std::string_view prefix = "quillmark: internal error: ";
  try {
    std::string message(prefix);
    message += what;
    return abandon(table, message);
  } catch (...) {
    return abandon(table, what);
  }
}

}  // namespace

extern "C" qm_outcome quillmark_rustc_expand(const qm_host* table, std::uint32_t args,
                                             std::uint32_t* tokens) noexcept {
  using quillmark::Expansion;
  try {
    quillmark::rustc::RustHost host(*table);
    Expansion expansion = quillmark::quillmark(host, quillmark::host::TokenStream{args});
    switch (expansion.kind) {
      case Expansion::Kind::Expanded:
        *tokens = expansion.tokens.id;
        return QM_OUTCOME_EXPANDED;
      case Expansion::Kind::Failed:
        *tokens = expansion.tokens.id;
        return QM_OUTCOME_FAILED;
      case Expansion::Kind::Abandoned:
        return abandon(*table, expansion.message);
    }
    return abandon_internal(*table, "unknown expansion kind");
  } catch (const quillmark::rustc::HostFailure&) {
    return QM_OUTCOME_HOST_FAILED;
  } catch (const std::exception& error) {
    return abandon_internal(*table, error.what());
  } catch (...) {
    return abandon_internal(*table, "unknown exception");
  }
}
