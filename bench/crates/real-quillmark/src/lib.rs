#![doc = quillmark::quillmark!()]
pub use serde_json::Value;
