//! Times, and dates if you like.
//!
//! ## Features
#![cfg_attr(feature = "docs", doc = quillmark::quillmark!())]

/// Seconds since midnight.
pub fn seconds(hours: u32, minutes: u32) -> u32 {
    (hours * 60 + minutes) * 60
}
