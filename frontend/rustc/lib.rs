//! Feature documentation for your crate, written where the features are defined.
//!
//! Put `## ` comments above the features (and optional dependencies) in your
//! `Cargo.toml`, and `#! ` lines for free text such as headings:
//!
//! ```toml
//! [features]
//! default = ["std"]
//! #! ### Platform
//!
//! ## Use the standard library.
//! std = ["alloc"]
//! ## Collections that need an allocator.
//! alloc = []
//!
//! [dependencies]
//! ## Serialize the public types.
//! serde = { version = "1", optional = true }
//! ```
//!
//! then let the macro write the list into your crate's documentation:
//!
//! ```ignore
//! #![doc = quillmark::quillmark!()]
//! ```
//!
//! It expands to one string literal holding a Markdown bullet list: one bullet
//! per documented feature, in manifest order, marked *(enabled by default)*
//! when `default` turns it on directly or through other features. For the
//! manifest above:
//!
//! ```text
//!  ### Platform
//! * **`std`** *(enabled by default)* —  Use the standard library.
//! * **`alloc`** *(enabled by default)* —  Collections that need an allocator.
//! * **`serde`** —  Serialize the public types.
//! ```
//!
//! The one optional argument changes how a name is shown; every `{feature}` in
//! it is replaced by the feature's name:
//!
//! ```ignore
//! #![doc = quillmark::quillmark!(feature_label = "<code>{feature}</code>")]
//! ```
//!
//! A malformed argument or a misplaced comment in the manifest is a compile
//! error at the macro. The manifest is found through `CARGO_MANIFEST_DIR`, which
//! Cargo sets; when `Cargo.toml` has no doc comments the macro reads
//! `Cargo.toml.orig` (the original manifest that `cargo package` keeps) if that
//! one has some.
//!
//! The macro is written in C++17 and built by this crate's build script with
//! the platform's C++ compiler. This file only carries tokens between the
//! compiler and that code: every decision of the macro is made on the C++ side,
//! which reaches the compiler's tokens through the function table declared in
//! `host_abi.h`. Tokens stay on this side, in arenas that live for one
//! expansion, and C++ holds 32-bit indices into them. No panic and no C++
//! exception crosses the boundary.

use std::any::Any;
use std::ffi::c_void;
use std::iter::Fuse;
use std::panic::{self, AssertUnwindSafe};
use std::str::FromStr;

use proc_macro::{token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span};
use proc_macro::{TokenStream, TokenTree};

/// Expands to a string literal holding the Markdown list of the features
/// documented in the crate's `Cargo.toml`. See the crate documentation.
#[proc_macro]
pub fn quillmark(input: TokenStream) -> TokenStream {
    let mut arena = Arena::default();
    let args = arena.streams.push(input);
    let table = host_table(&mut arena);
    let mut tokens = 0;
    // SAFETY: `table` and the arena it points to outlive the call, and the
    // arena is reached only through the table until the call returns.
    let outcome = unsafe { quillmark_rustc_expand(&table, args, &mut tokens) };
    match outcome {
        OUTCOME_EXPANDED | OUTCOME_FAILED => arena.streams.take(tokens),
        OUTCOME_ABANDONED => panic!("{}", arena.abandoned),
        OUTCOME_HOST_FAILED => match arena.panic.take() {
            Some(payload) => panic::resume_unwind(payload),
            None => unreachable!("quillmark: a failed callback left no panic"),
        },
        _ => match arena.panic.take() {
            Some(payload) => panic::resume_unwind(payload),
            None => unreachable!("quillmark: outcome {} without a failed callback", outcome),
        },
    }
}

/// Everything one expansion hands out as an index.
#[derive(Default)]
struct Arena {
    trees: Handles<TokenTree>,
    streams: Handles<TokenStream>,
    iters: Handles<Fuse<token_stream::IntoIter>>,
    spans: Handles<Span>,
    /// Backs the text a callback returns, until the next callback.
    text: String,
    abandoned: String,
    panic: Option<Box<dyn Any + Send>>,
}

struct Handles<T>(Vec<T>);

impl<T> Default for Handles<T> {
    fn default() -> Self {
        Handles(Vec::new())
    }
}

impl<T> Handles<T> {
    fn push(&mut self, value: T) -> u32 {
        let handle = u32::try_from(self.0.len()).expect("too many handles");
        self.0.push(value);
        handle
    }

    fn get(&mut self, handle: u32) -> &mut T {
        &mut self.0[handle as usize]
    }
}

impl Handles<TokenStream> {
    fn take(&mut self, handle: u32) -> TokenStream {
        std::mem::replace(self.get(handle), TokenStream::new())
    }
}

// The mirror of host_abi.h. The sizes are checked as this file compiles; the
// offsets and codes by the test at the end, against what the C++ side reports.

const STATUS_OK: i32 = 0;
const STATUS_FAILED: i32 = 1;

const OUTCOME_EXPANDED: i32 = 0;
const OUTCOME_FAILED: i32 = 1;
const OUTCOME_ABANDONED: i32 = 2;
const OUTCOME_HOST_FAILED: i32 = 3;

const KIND_GROUP: u8 = 0;
const KIND_IDENT: u8 = 1;
const KIND_PUNCT: u8 = 2;
const KIND_LITERAL: u8 = 3;

const DELIMITER_PARENTHESIS: u8 = 0;
const DELIMITER_BRACE: u8 = 1;
const DELIMITER_BRACKET: u8 = 2;
const DELIMITER_NONE: u8 = 3;

const SPACING_ALONE: u8 = 0;
const SPACING_JOINT: u8 = 1;

#[repr(C)]
struct QmStr {
    ptr: *const u8,
    len: usize,
}

type Ctx = *mut c_void;

#[repr(C)]
struct QmHost {
    ctx: Ctx,
    into_iter: unsafe extern "C" fn(Ctx, u32, *mut u32) -> i32,
    next: unsafe extern "C" fn(Ctx, u32, *mut u8, *mut u32) -> i32,
    kind: unsafe extern "C" fn(Ctx, u32, *mut u8) -> i32,
    ident_text: unsafe extern "C" fn(Ctx, u32, *mut QmStr) -> i32,
    punct_char: unsafe extern "C" fn(Ctx, u32, *mut u32) -> i32,
    literal_text: unsafe extern "C" fn(Ctx, u32, *mut QmStr) -> i32,
    span: unsafe extern "C" fn(Ctx, u32, *mut u32) -> i32,
    call_site: unsafe extern "C" fn(Ctx, *mut u32) -> i32,
    new_ident: unsafe extern "C" fn(Ctx, *const u8, usize, u32, *mut u32) -> i32,
    new_punct: unsafe extern "C" fn(Ctx, u32, u8, *mut u32) -> i32,
    new_string_literal: unsafe extern "C" fn(Ctx, *const u8, usize, *mut u32) -> i32,
    new_group: unsafe extern "C" fn(Ctx, u8, u32, *mut u32) -> i32,
    set_span: unsafe extern "C" fn(Ctx, u32, u32) -> i32,
    new_stream: unsafe extern "C" fn(Ctx, *const u32, usize, *mut u32) -> i32,
    parse: unsafe extern "C" fn(Ctx, *const u8, usize, *mut u8, *mut u32, *mut QmStr) -> i32,
    abandon: unsafe extern "C" fn(Ctx, *const u8, usize) -> i32,
}

// Sizes in pointers (rustc 1.63 takes a named constant used only here for
// dead code).
const _: () = assert!(std::mem::size_of::<QmStr>() == 2 * std::mem::size_of::<usize>());
const _: () = assert!(std::mem::size_of::<QmHost>() == 17 * std::mem::size_of::<usize>());

extern "C" {
    fn quillmark_rustc_expand(host: *const QmHost, args: u32, tokens: *mut u32) -> i32;
    #[cfg(test)]
    fn quillmark_rustc_abi_layout(out: *mut u64, capacity: usize) -> usize;
}

fn host_table(arena: &mut Arena) -> QmHost {
    QmHost {
        ctx: arena as *mut Arena as Ctx,
        into_iter,
        next,
        kind,
        ident_text,
        punct_char,
        literal_text,
        span,
        call_site,
        new_ident,
        new_punct,
        new_string_literal,
        new_group,
        set_span,
        new_stream,
        parse,
        abandon,
    }
}

/// Runs one callback body, keeping a panic in the arena instead of letting it
/// unwind into C++.
unsafe fn guard(ctx: Ctx, body: impl FnOnce(&mut Arena)) -> i32 {
    let arena = &mut *(ctx as *mut Arena);
    match panic::catch_unwind(AssertUnwindSafe(|| body(&mut *arena))) {
        Ok(()) => STATUS_OK,
        Err(payload) => {
            arena.panic = Some(payload);
            STATUS_FAILED
        }
    }
}

/// A view of text that C++ passed; whatever must outlive the callback is copied.
unsafe fn text_arg<'a>(ptr: *const u8, len: usize) -> &'a str {
    if len == 0 {
        return "";
    }
    std::str::from_utf8(std::slice::from_raw_parts(ptr, len)).expect("text is not UTF-8")
}

/// Hands `text` to C++ through `out`, valid until the next callback.
unsafe fn text_out(arena: &mut Arena, text: String, out: *mut QmStr) {
    arena.text = text;
    *out = QmStr { ptr: arena.text.as_ptr(), len: arena.text.len() };
}

unsafe extern "C" fn into_iter(ctx: Ctx, stream: u32, iter: *mut u32) -> i32 {
    guard(ctx, |a| {
        let trees = a.streams.get(stream).clone().into_iter().fuse();
        *iter = a.iters.push(trees);
    })
}

unsafe extern "C" fn next(ctx: Ctx, iter: u32, has: *mut u8, tree: *mut u32) -> i32 {
    guard(ctx, |a| match a.iters.get(iter).next() {
        Some(t) => {
            *tree = a.trees.push(t);
            *has = 1;
        }
        None => *has = 0,
    })
}

unsafe extern "C" fn kind(ctx: Ctx, tree: u32, kind: *mut u8) -> i32 {
    guard(ctx, |a| {
        *kind = match a.trees.get(tree) {
            TokenTree::Group(_) => KIND_GROUP,
            TokenTree::Ident(_) => KIND_IDENT,
            TokenTree::Punct(_) => KIND_PUNCT,
            TokenTree::Literal(_) => KIND_LITERAL,
        }
    })
}

unsafe extern "C" fn ident_text(ctx: Ctx, tree: u32, text: *mut QmStr) -> i32 {
    guard(ctx, |a| {
        let s = match a.trees.get(tree) {
            TokenTree::Ident(i) => i.to_string(),
            _ => panic!("not an identifier"),
        };
        text_out(a, s, text);
    })
}

unsafe extern "C" fn punct_char(ctx: Ctx, tree: u32, ch: *mut u32) -> i32 {
    guard(ctx, |a| match a.trees.get(tree) {
        TokenTree::Punct(p) => *ch = u32::from(p.as_char()),
        _ => panic!("not a punctuation"),
    })
}

unsafe extern "C" fn literal_text(ctx: Ctx, tree: u32, text: *mut QmStr) -> i32 {
    guard(ctx, |a| {
        let s = match a.trees.get(tree) {
            TokenTree::Literal(l) => l.to_string(),
            _ => panic!("not a literal"),
        };
        text_out(a, s, text);
    })
}

unsafe extern "C" fn span(ctx: Ctx, tree: u32, span: *mut u32) -> i32 {
    guard(ctx, |a| {
        let s = a.trees.get(tree).span();
        *span = a.spans.push(s);
    })
}

unsafe extern "C" fn call_site(ctx: Ctx, span: *mut u32) -> i32 {
    guard(ctx, |a| *span = a.spans.push(Span::call_site()))
}

unsafe extern "C" fn new_ident(
    ctx: Ctx,
    ptr: *const u8,
    len: usize,
    span: u32,
    tree: *mut u32,
) -> i32 {
    guard(ctx, |a| {
        let text = text_arg(ptr, len);
        let span = *a.spans.get(span);
        let ident = match text.strip_prefix("r#") {
            Some(raw) => Ident::new_raw(raw, span),
            None => Ident::new(text, span),
        };
        *tree = a.trees.push(TokenTree::Ident(ident));
    })
}

unsafe extern "C" fn new_punct(ctx: Ctx, ch: u32, spacing: u8, tree: *mut u32) -> i32 {
    guard(ctx, |a| {
        let ch = char::from_u32(ch).expect("not a character");
        let spacing = match spacing {
            SPACING_ALONE => Spacing::Alone,
            SPACING_JOINT => Spacing::Joint,
            _ => panic!("unknown spacing {}", spacing),
        };
        *tree = a.trees.push(TokenTree::Punct(Punct::new(ch, spacing)));
    })
}

unsafe extern "C" fn new_string_literal(
    ctx: Ctx,
    ptr: *const u8,
    len: usize,
    tree: *mut u32,
) -> i32 {
    guard(ctx, |a| {
        let literal = Literal::string(text_arg(ptr, len));
        *tree = a.trees.push(TokenTree::Literal(literal));
    })
}

unsafe extern "C" fn new_group(ctx: Ctx, delimiter: u8, stream: u32, tree: *mut u32) -> i32 {
    guard(ctx, |a| {
        let delimiter = match delimiter {
            DELIMITER_PARENTHESIS => Delimiter::Parenthesis,
            DELIMITER_BRACE => Delimiter::Brace,
            DELIMITER_BRACKET => Delimiter::Bracket,
            DELIMITER_NONE => Delimiter::None,
            _ => panic!("unknown delimiter {}", delimiter),
        };
        let group = Group::new(delimiter, a.streams.get(stream).clone());
        *tree = a.trees.push(TokenTree::Group(group));
    })
}

unsafe extern "C" fn set_span(ctx: Ctx, tree: u32, span: u32) -> i32 {
    guard(ctx, |a| {
        let span = *a.spans.get(span);
        a.trees.get(tree).set_span(span);
    })
}

unsafe extern "C" fn new_stream(ctx: Ctx, ptr: *const u32, count: usize, stream: *mut u32) -> i32 {
    guard(ctx, |a| {
        let ids: &[u32] = if count == 0 { &[] } else { std::slice::from_raw_parts(ptr, count) };
        let trees: TokenStream = ids.iter().map(|&id| a.trees.get(id).clone()).collect();
        *stream = a.streams.push(trees);
    })
}

unsafe extern "C" fn parse(
    ctx: Ctx,
    ptr: *const u8,
    len: usize,
    ok: *mut u8,
    stream: *mut u32,
    error: *mut QmStr,
) -> i32 {
    guard(ctx, |a| match TokenStream::from_str(text_arg(ptr, len)) {
        Ok(tokens) => {
            *stream = a.streams.push(tokens);
            *ok = 1;
        }
        Err(e) => {
            text_out(a, format!("{:?}", e), error);
            *ok = 0;
        }
    })
}

unsafe extern "C" fn abandon(ctx: Ctx, ptr: *const u8, len: usize) -> i32 {
    guard(ctx, |a| a.abandoned = text_arg(ptr, len).to_owned())
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::mem::MaybeUninit;
    use std::ptr::addr_of;

    /// The table's layout and the codes as this file has them, in the order
    /// of quillmark_rustc_abi_layout.
    fn rust_layout() -> Vec<u64> {
        let string = MaybeUninit::<QmStr>::uninit();
        let host = MaybeUninit::<QmHost>::uninit();
        let s = string.as_ptr();
        let h = host.as_ptr();
        let base = h as usize;
        // SAFETY: only the addresses of the fields are taken; nothing is read.
        let at = |field: *const u8| (field as usize - base) as u64;
        let mut layout = unsafe {
            vec![
                std::mem::size_of::<QmStr>() as u64,
                (addr_of!((*s).len) as usize - s as usize) as u64,
                std::mem::size_of::<QmHost>() as u64,
                at(addr_of!((*h).into_iter).cast()),
                at(addr_of!((*h).next).cast()),
                at(addr_of!((*h).kind).cast()),
                at(addr_of!((*h).ident_text).cast()),
                at(addr_of!((*h).punct_char).cast()),
                at(addr_of!((*h).literal_text).cast()),
                at(addr_of!((*h).span).cast()),
                at(addr_of!((*h).call_site).cast()),
                at(addr_of!((*h).new_ident).cast()),
                at(addr_of!((*h).new_punct).cast()),
                at(addr_of!((*h).new_string_literal).cast()),
                at(addr_of!((*h).new_group).cast()),
                at(addr_of!((*h).set_span).cast()),
                at(addr_of!((*h).new_stream).cast()),
                at(addr_of!((*h).parse).cast()),
                at(addr_of!((*h).abandon).cast()),
            ]
        };
        let codes = [
            KIND_GROUP,
            KIND_IDENT,
            KIND_PUNCT,
            KIND_LITERAL,
            DELIMITER_PARENTHESIS,
            DELIMITER_BRACE,
            DELIMITER_BRACKET,
            DELIMITER_NONE,
            SPACING_ALONE,
            SPACING_JOINT,
        ];
        layout.extend(codes.iter().map(|&code| u64::from(code)));
        let outcomes = [
            STATUS_OK,
            STATUS_FAILED,
            OUTCOME_EXPANDED,
            OUTCOME_FAILED,
            OUTCOME_ABANDONED,
            OUTCOME_HOST_FAILED,
        ];
        layout.extend(outcomes.iter().map(|&code| code as u64));
        layout
    }

    #[test]
    fn host_table_matches_the_cpp_side() {
        let mut cpp = vec![0u64; 64];
        // SAFETY: the buffer holds `cpp.len()` numbers.
        let count = unsafe { quillmark_rustc_abi_layout(cpp.as_mut_ptr(), cpp.len()) };
        cpp.truncate(count);
        assert_eq!(rust_layout(), cpp);
    }
}
