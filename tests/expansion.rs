//! The macro through the real compiler, with CARGO_MANIFEST_DIR pointing at a
//! fixture crate in tests/crates: the expanded text byte for byte, the choice
//! between Cargo.toml and Cargo.toml.orig, and manifest failures, a missing or
//! non-Unicode CARGO_MANIFEST_DIR among them, as compile errors.

mod support;

use std::fs;

use support::{expand, fixture, Expected, FixtureCrate, ManifestDir, Outcome};

fn expand_fixture(name: &str, args: &str) -> Outcome {
    let dir = fixture(name);
    expand(name, ManifestDir::Path(&dir), args)
}

/// `quillmark!()` for a crate of tests/crates, in a work folder apart from the
/// other tests' cases on the same crate.
fn expand_crate(c: &FixtureCrate) -> Outcome {
    expand(&format!("crate-{}", c.name), ManifestDir::Path(&c.dir), "")
}

/// The fixture crates of tests/crates with an expected.md expand to it. The
/// macro chooses between Cargo.toml and Cargo.toml.orig itself.
#[test]
fn expands_to_the_markdown_byte_for_byte() {
    for c in support::fixture_crates() {
        if let Expected::Markdown(markdown) = &c.expected {
            assert_eq!(expand_crate(&c).text(), *markdown, "{}", c.name);
        }
    }
}

/// The fixture crates with an expected.err fail with its message.
#[test]
fn manifest_failures_are_compile_errors_with_the_message() {
    for c in support::fixture_crates() {
        if let Expected::Error(failure) = &c.expected {
            let outcome = expand_crate(&c);
            // rustc names the manifest by the path it shows for files outside
            // its current folder.
            let shown = format!(" {}:", c.dir.join("Cargo.toml").display());
            assert_eq!(outcome.error().replace(&shown, " Cargo.toml:"), *failure, "{}", c.name);
            // Reported at the invocation.
            assert!(outcome.stderr().contains("quillmark::quillmark!()"), "{}", outcome.stderr());
        }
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
