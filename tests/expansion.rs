//! The macro through the real compiler, with CARGO_MANIFEST_DIR pointing at a
//! fixture crate in tests/crates: the expanded text byte for byte, the choice
//! between Cargo.toml and Cargo.toml.orig, and manifest failures, a missing or
//! non-Unicode CARGO_MANIFEST_DIR among them, as compile errors.

mod support;

use std::fs;

use support::{expand, fixture, ManifestDir, Outcome};

fn expand_fixture(name: &str, args: &str) -> Outcome {
    let dir = fixture(name);
    expand(name, ManifestDir::Path(&dir), args)
}

#[test]
fn expands_to_the_markdown_byte_for_byte() {
    let expected = fs::read_to_string(fixture("worked-example").join("expected.md")).unwrap();
    assert_eq!(expand_fixture("worked-example", "").text(), expected);

    // Quotes, backslashes, braces, a tab and characters outside the BMP all
    // survive the trip through a string literal token.
    assert_eq!(
        expand_fixture("awkward-text", "").text(),
        "* **`hello`** —  Says \"hi\" to C:\\Users\\{name} in 🦀 style,\ttabbed\n  \
         a second line ends in a backslash \\\n"
    );
}

#[test]
fn manifests_cargo_accepts_with_literal_strings_or_a_byte_order_mark() {
    // `'c#'` is a literal string, and the manifest of byte-order-mark begins
    // with U+FEFF.
    for name in ["literal-strings", "byte-order-mark"] {
        assert_eq!(
            expand_fixture(name, "").text(),
            "* **`std`** *(enabled by default)* —  The standard library.\n",
            "{}",
            name
        );
    }
}

#[test]
fn manifests_read_as_cargo_reads_them() {
    let cases = [
        // The `## ` and `[features]` lines inside multi-line strings are text.
        ("release-tool", "* **`std`** *(enabled by default)* —  The standard library.\n"),
        // `default` reaches serde through `dep:` and crossbeam-utils through
        // `/`; `log?/std` turns nothing on.
        (
            "default-through-deps",
            "* **`std`** *(enabled by default)* —  Uses the standard library.\n\
             * **`serde`** *(enabled by default)* —  Serialization.\n\
             * **`crossbeam-utils`** *(enabled by default)* —  Scoped threads.\n\
             * **`log`** —  Logging, when something else turns it on.\n",
        ),
    ];
    for (name, expected) in cases {
        assert_eq!(expand_fixture(name, "").text(), expected, "{}", name);
    }
}

#[test]
fn feature_label_is_the_decoded_literal() {
    let cases = [
        ("", "**`std`**", "**`my-fast`**"),
        (r#"feature_label = "{feature}""#, "std", "my-fast"),
        (r##"feature_label = r#"<b>{feature}</b>"#"##, "<b>std</b>", "<b>my-fast</b>"),
        (r#"feature_label = "\u{7b}feature}""#, "std", "my-fast"),
        (r#"feature_label = "{feature}"x"#, "std", "my-fast"),
        (
            r#"feature_label = "\"{feature}\" ({feature})""#,
            "\"std\" (std)",
            "\"my-fast\" (my-fast)",
        ),
        (r#"feature_label = "{{feature}}""#, "{std}", "{my-fast}"),
    ];
    for (i, (args, std, fast)) in cases.iter().enumerate() {
        let expected =
            format!("* {} *(enabled by default)* —  Standard library\n* {} —  Fast\n", std, fast);
        let outcome = expand(&format!("label-{}", i), ManifestDir::Path(&fixture("labels")), args);
        assert_eq!(outcome.text(), expected, "arguments: {}", args);
    }
}

#[test]
fn labels_the_compiler_lexes_its_own_way() {
    let expected = "expected a string literal containing the substring \"{feature}\"";
    // `==` reaches the macro as two `=`, the first one joint.
    let outcome = expand_fixture("labels", r#"feature_label == "{feature}""#);
    assert_eq!(outcome.error(), expected);
    // C string literals exist from Rust 1.77 on; before, `c"…"` is a lexing error.
    if support::rustc_minor_version() >= 77 {
        let outcome = expand_fixture("labels", r#"feature_label = c"{feature}""#);
        assert_eq!(outcome.error(), expected);
    }
}

#[test]
fn reads_cargo_toml_orig_only_when_cargo_toml_has_no_doc_comments() {
    let cases = [
        (
            "orig-fallback",
            "* **`a`** *(enabled by default)* —  From the original manifest\n\
             * **`b`** —  Also from the original\n",
        ),
        ("orig-ignored", "* **`a`** —  From Cargo.toml\n"),
        ("orig-without-docs", "*No documented features in Cargo.toml*"),
    ];
    for (name, expected) in cases {
        assert_eq!(expand_fixture(name, "").text(), expected, "{}", name);
    }
}

#[test]
fn manifest_failures_are_compile_errors_with_the_message() {
    let cases = [
        ("misplaced-comment", "Comment cannot be associated with a feature: \"x\""),
        // Escaped on the way in, shown unescaped by the compiler.
        (
            "multiline-message",
            "Comment cannot be associated with a feature: \"Première ligne\n  — seconde\"",
        ),
    ];
    for (name, expected) in cases {
        let outcome = expand_fixture(name, "");
        assert_eq!(outcome.error(), expected, "{}", name);
        // Reported at the invocation.
        assert!(outcome.stderr().contains("quillmark::quillmark!()"), "{}", outcome.stderr());
    }
}

#[test]
fn a_message_is_text_not_code() {
    // Quotes, a backslash, non-ASCII text, a line feed and `"}; fn evil() {`
    // reach the compiler as the one message they belong to.
    let name = "message-injection";
    let expected = fs::read_to_string(fixture(name).join("expected.err")).unwrap();
    assert_eq!(expand_fixture(name, "").error(), expected);
}

#[test]
fn missing_or_non_unicode_manifest_dir_is_a_compile_error() {
    let cargo_sets_it = ": cargo sets it to the crate's folder, where quillmark! reads Cargo.toml";
    let unset = expand("manifest-dir-unset", ManifestDir::Unset, "");
    assert_eq!(unset.error(), format!("CARGO_MANIFEST_DIR is not set{}", cargo_sets_it));
    assert!(unset.stderr().contains("quillmark::quillmark!()"), "{}", unset.stderr());

    // The arguments are checked first.
    let bad_args = expand("manifest-dir-unset-bad-args", ManifestDir::Unset, "label = 1");
    assert_eq!(bad_args.error(), "expected `feature_label`");

    #[cfg(unix)]
    {
        use std::ffi::OsStr;
        use std::os::unix::ffi::OsStrExt;
        let raw = OsStr::from_bytes(b"/nonexistent/caf\xe9/\"crate\"");
        let outcome = expand("manifest-dir-not-unicode", ManifestDir::Raw(raw), "");
        assert_eq!(
            outcome.error(),
            format!("CARGO_MANIFEST_DIR is not valid Unicode ({:?}){}", raw, cargo_sets_it)
        );
    }
}

/// The example in the crate documentation (src/lib.rs) is what
/// the macro makes of its manifest.
#[test]
fn crate_documentation_example_holds() {
    let source = fs::read_to_string(concat!(env!("CARGO_MANIFEST_DIR"), "/src/lib.rs")).unwrap();
    let docs: Vec<&str> = source
        .lines()
        .filter_map(|line| line.strip_prefix("//!"))
        .map(|line| line.strip_prefix(' ').unwrap_or(line))
        .collect();
    let block = |fence: &str| -> String {
        let start = docs.iter().position(|l| *l == fence).expect(fence) + 1;
        let len = docs[start..].iter().position(|l| *l == "```").unwrap();
        docs[start..start + len].iter().map(|l| format!("{}\n", l)).collect()
    };
    let dir = support::scratch("crate-docs");
    fs::write(dir.join("Cargo.toml"), block("```toml")).unwrap();
    let outcome = expand("crate-docs", ManifestDir::Path(&dir), "");
    assert_eq!(outcome.text(), block("```text"));
}
