//! The macro's argument diagnostics as the compiler shows them: each
//! tests/ui/NAME.rs fails to compile with exactly tests/ui/NAME.stderr (the
//! message and the caret under the offending token), and every form in
//! tests/ui/accepted/ compiles.
//!
//! Regenerate the .stderr files with `TRYBUILD=overwrite cargo test --test compiletest`.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/ui/*.rs");
    t.pass("tests/ui/accepted/*.rs");
}
