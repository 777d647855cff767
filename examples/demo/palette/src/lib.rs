//! A few named colours, as ANSI escape codes.

/// Turns on bold green text.
pub const GREEN: &str = "\x1b[1;32m";
/// Back to the terminal's own colours.
pub const RESET: &str = "\x1b[0m";
