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

// The expansion itself is C++, built by build.rs; bridge.rs carries the
// tokens across.
mod bridge;

use proc_macro::TokenStream;

/// Expands to a string literal holding the Markdown list of the features
/// documented in the crate's `Cargo.toml`. See the crate documentation.
#[proc_macro]
pub fn quillmark(input: TokenStream) -> TokenStream {
    bridge::expand(input)
}
