// The C entry and RustHost, driven through a function table like the one
// lib.rs fills, backed here by the stand-in host. Every way out of the front
// end must become an outcome: a failing callback stops the expansion at once,
// and an exception never leaves the entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "literal.hpp"
#include "read_file.hpp"
#include "rustc/host_abi.h"
#include "testing/stand_in_host.hpp"

namespace {

using quillmark::host::TokenStream;
using quillmark::host::TokenTree;
using quillmark::stand_in::StandInHost;

/// What lib.rs keeps for one expansion, with faults to inject.
struct FakeRust {
  StandInHost host;
  /// The callback (counted from 0) that reports a failure; -1 for none.
  long fail_at = -1;
  // Counts every callback made, the failing one included, so a run stopped by callback k leaves k
  // + 1 here.
  long calls = 0;
  /// When set, every text handed back claims this length.
  std::size_t text_length_override = 0;
  // Owns the bytes of the last text handed out. The next text callback overwrites them, so a
  // qm_str from here is good only until then.
  std::string text;
  std::string abandoned;
};

// The cast relies on table_for having stored a FakeRust address as the context.
FakeRust& fake(void* ctx) {
  return *static_cast<FakeRust*>(ctx);
}

// Counts the call and tells whether it is the one to fail. The comparison uses the count before
// the increment: with fail_at = 2 the third call fails and leaves calls at 3. The default of -1
// matches nothing, since counting starts at 0.
bool fails(void* ctx) {
  return fake(ctx).calls++ == fake(ctx).fail_at;
}

// Moves the text into the FakeRust first, because the qm_str only borrows its pointer and a local
// string would be gone on return. An override changes the claimed length but not the bytes behind
// it; 0 means the real length is used.
qm_status give_text(void* ctx, std::string text, qm_str* out) {
  FakeRust& f = fake(ctx);
  f.text = std::move(text);
  out->ptr = f.text.data();
  out->len = f.text_length_override != 0 ? f.text_length_override : f.text.size();
  return QM_STATUS_OK;
}

// Captureless lambdas convert to plain C function pointers, so all state has to travel through
// ctx. The table keeps the address of f, which must therefore outlive it and stay in place. Each
// callback asks fails() before anything else, so an injected failure is counted but touches
// neither the host nor the outputs.
qm_host table_for(FakeRust& f) {
  qm_host t{};
  t.ctx = &f;
  t.into_iter = [](void* ctx, uint32_t stream, uint32_t* iter) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *iter = fake(ctx).host.into_iter(TokenStream{stream}).id;
    return QM_STATUS_OK;
  };
  t.next = [](void* ctx, uint32_t iter, uint8_t* has, uint32_t* tree) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    const auto next = fake(ctx).host.next(quillmark::host::TokenIter{iter});
    *has = next ? 1 : 0;
    // At the end of the stream only the flag is written, with 0, and the tree output keeps
    // whatever it held.
    if (next) *tree = next->id;
    return QM_STATUS_OK;
  };
  t.kind = [](void* ctx, uint32_t tree, uint8_t* kind) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *kind = static_cast<uint8_t>(fake(ctx).host.kind(TokenTree{tree}));
    return QM_STATUS_OK;
  };
  t.ident_text = [](void* ctx, uint32_t tree, qm_str* text) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    return give_text(ctx, fake(ctx).host.ident_text(TokenTree{tree}), text);
  };
  t.punct_char = [](void* ctx, uint32_t tree, uint32_t* ch) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *ch = static_cast<uint32_t>(fake(ctx).host.punct_char(TokenTree{tree}));
    return QM_STATUS_OK;
  };
  t.literal_text = [](void* ctx, uint32_t tree, qm_str* text) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    return give_text(ctx, fake(ctx).host.literal_text(TokenTree{tree}), text);
  };
  t.span = [](void* ctx, uint32_t tree, uint32_t* span) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *span = fake(ctx).host.span(TokenTree{tree}).id;
    return QM_STATUS_OK;
  };
  t.call_site = [](void* ctx, uint32_t* span) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *span = fake(ctx).host.call_site().id;
    return QM_STATUS_OK;
  };
  t.new_ident = [](void* ctx, const char* text, size_t len, uint32_t span,
                   uint32_t* tree) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *tree = fake(ctx).host.new_ident({text, len}, quillmark::host::Span{span}).id;
    return QM_STATUS_OK;
  };
  t.new_punct = [](void* ctx, uint32_t ch, uint8_t spacing, uint32_t* tree) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    // Any spacing value other than QM_SPACING_JOINT becomes Alone.
    const auto s = spacing == QM_SPACING_JOINT ? quillmark::host::Spacing::Joint
                                               : quillmark::host::Spacing::Alone;
    *tree = fake(ctx).host.new_punct(static_cast<char32_t>(ch), s).id;
    return QM_STATUS_OK;
  };
  t.new_string_literal = [](void* ctx, const char* text, size_t len, uint32_t* tree) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    *tree = fake(ctx).host.new_string_literal({text, len}).id;
    return QM_STATUS_OK;
  };
  t.new_group = [](void* ctx, uint8_t delimiter, uint32_t stream, uint32_t* tree) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    // The number is cast straight across, so the delimiter values sent through the C table must
    // agree with those of the host enum.
    const auto d = static_cast<quillmark::host::Delimiter>(delimiter);
    *tree = fake(ctx).host.new_group(d, TokenStream{stream}).id;
    return QM_STATUS_OK;
  };
  t.set_span = [](void* ctx, uint32_t tree, uint32_t span) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    fake(ctx).host.set_span(TokenTree{tree}, quillmark::host::Span{span});
    return QM_STATUS_OK;
  };
  t.new_stream = [](void* ctx, const uint32_t* trees, size_t count, uint32_t* stream) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    // The ids arrive as bare integers and are wrapped one by one, in order, because the host takes
    // an array of TokenTree.
    std::vector<TokenTree> list;
    for (size_t i = 0; i < count; ++i) list.push_back(TokenTree{trees[i]});
    *stream = fake(ctx).host.new_stream(list.data(), list.size()).id;
    return QM_STATUS_OK;
  };
  t.parse = [](void* ctx, const char* source, size_t len, uint8_t* ok, uint32_t* stream,
               qm_str* error) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    auto parsed = fake(ctx).host.parse({source, len});
    *ok = parsed.ok() ? 1 : 0;
    if (parsed.ok()) {
      *stream = parsed.value().id;
      return QM_STATUS_OK;
    }
    // Source that does not parse is still a callback that worked: it returns QM_STATUS_OK with the
    // ok flag at 0 and the error as text. QM_STATUS_FAILED is kept for the injected failure.
    return give_text(ctx, parsed.error(), error);
  };
  t.abandon = [](void* ctx, const char* message, size_t len) -> qm_status {
    if (fails(ctx)) return QM_STATUS_FAILED;
    // Copies the message, so the test can read it after the entry has returned.
    fake(ctx).abandoned.assign(message, len);
    return QM_STATUS_OK;
  };
  return t;
}

// Makes the argument stream directly on the host, not through the table, so this step does not add
// to the callback count. The table lives only for the duration of the call.
qm_outcome expand(FakeRust& f, const char* args, uint32_t* tokens) {
  const qm_host table = table_for(f);
  return quillmark_rustc_expand(&table, f.host.tokens(args).id, tokens);
}

// The test runs with CARGO_MANIFEST_DIR at the fixture crate tests/crates/worked-example.
TEST(RustcEntry, ExpandsToTheLiteralOfTheManifest) {
  FakeRust f;
  uint32_t tokens = 0;
  ASSERT_EQ(expand(f, "", &tokens), QM_OUTCOME_EXPANDED);
  const auto trees = f.host.trees(TokenStream{tokens});
  ASSERT_EQ(trees.size(), 1u);
  // Compares the decoded value, so the test does not depend on how the literal escapes its text.
  EXPECT_EQ(quillmark::decode_string_literal(f.host.literal_text(trees[0])),
            quillmark::test::read_file(QUILLMARK_RUSTC_FIXTURES "/worked-example/expected.md")
                .value_or(""));
}

TEST(RustcEntry, AMalformedArgumentIsAFailedExpansion) {
  FakeRust f;
  uint32_t tokens = 0;
  ASSERT_EQ(expand(f, "feature_label: \"{feature}\"", &tokens), QM_OUTCOME_FAILED);
  // A failed expansion still hands back a stream, here a compile_error! call carrying the message.
  EXPECT_EQ(f.host.render(TokenStream{tokens}), "compile_error!{\"expected `=`\"}");
}

// Fails each callback in turn, on both the success path and the argument
// error path: the entry must report QM_OUTCOME_HOST_FAILED and nothing else.
// Under the sanitizers this also shows that nothing leaks on the way out.
TEST(RustcEntry, AFailedCallbackEndsTheExpansion) {
  for (const char* args : {"feature_label = \"{feature}\"", "feature_label = 1"}) {
    long total = 0;
    {
      // A first run with no fault injected measures how many callbacks this argument takes, which
      // sets the range of the loop below.
      FakeRust f;
      uint32_t tokens = 0;
      expand(f, args, &tokens);
      total = f.calls;
    }
    // Without this check a run that made no callbacks would leave the loop empty and the test
    // would pass without testing anything.
    ASSERT_GT(total, 3) << args;
    for (long k = 0; k < total; ++k) {
      // A fresh fake for each k starts the count at 0 again, so k names the same callback as in
      // the measuring run.
      FakeRust f;
      f.fail_at = k;
      uint32_t tokens = 0;
      EXPECT_EQ(expand(f, args, &tokens), QM_OUTCOME_HOST_FAILED) << args << ", callback " << k;
      // With k = 3 the count must stop at 4. One more callback of any kind, abandon included,
      // would make it 5.
      EXPECT_EQ(f.calls, k + 1) << "callbacks went on after a failure";
    }
  }
}

TEST(RustcEntry, AnExceptionIsAnAbandonedExpansionWithItsMessage) {
  FakeRust f;
  // A text longer than any string can be: copying it throws std::length_error.
  f.text_length_override = std::numeric_limits<std::size_t>::max();
  uint32_t tokens = 0;
  ASSERT_EQ(expand(f, "feature_label = \"{feature}\"", &tokens), QM_OUTCOME_ABANDONED);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this prefix.
  EXPECT_EQ(f.abandoned.rfind("quillmark: internal error: ", 0), 0u) << f.abandoned;
  // Something must follow the prefix, so an empty exception message would not pass.
  EXPECT_GT(f.abandoned.size(), std::string("quillmark: internal error: ").size());
}

}  // namespace
