//! A sample crate that documents its Cargo features with quillmark.
//!
//! Everything below the heading comes from the `##` and `#!` comments in this
//! crate's `Cargo.toml`, written into the docs by the compiler:
//!
//! ## Features
#![doc = quillmark::quillmark!()]

/// The same list, as a string the program can print (with the names in plain
/// back-quotes rather than in bold).
pub const FEATURES: &str = quillmark::quillmark!(feature_label = "`{feature}`");

/// The features this build was compiled with.
pub fn enabled() -> Vec<&'static str> {
    let mut names = Vec::new();
    if cfg!(feature = "std") {
        names.push("std");
    }
    if cfg!(feature = "alloc") {
        names.push("alloc");
    }
    if cfg!(feature = "color") {
        names.push("color");
    }
    if cfg!(feature = "verbose") {
        names.push("verbose");
    }
    names
}

/// Wraps `text` in the palette's green when the `color` feature is on.
pub fn highlight(text: &str) -> String {
    #[cfg(feature = "color")]
    return format!("{}{}{}", demo_palette::GREEN, text, demo_palette::RESET);
    #[cfg(not(feature = "color"))]
    return text.to_string();
}
