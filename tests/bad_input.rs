//! Manifests that no one writes on purpose, generated here and fed to the real
//! compiler: each gives a compile error with its message or the expansion it
//! documents, and the compiler never crashes, aborts or hangs (the support
//! module checks the exit status and applies a timeout to every run).
//!
//! The texts of I/O failures are compared with what Rust's own std::io::Error
//! prints for the same file, so they hold on every platform.

mod support;

use std::fs;
use std::path::{Path, PathBuf};

use support::{expand, scratch, ManifestDir};

/// What Rust says when it cannot read `path` as text, as the macro words it.
fn rust_read_error(path: &Path) -> String {
    let error = fs::read_to_string(path).expect_err("the file should not be readable");
    format!("Can't open Cargo.toml: {:?}", error)
}

#[test]
fn unreadable_manifests_are_compile_errors() {
    // Each setup prepares a scratch folder and returns what CARGO_MANIFEST_DIR
    // is set to.
    type Setup = fn(&Path) -> PathBuf;
    let cases: Vec<(&str, Setup)> = vec![
        ("missing", |dir| dir.to_path_buf()),
        ("directory", |dir| {
            fs::create_dir(dir.join("Cargo.toml")).unwrap();
            dir.to_path_buf()
        }),
        ("invalid-utf8", |dir| {
            fs::write(dir.join("Cargo.toml"), b"[features]\n## caf\xe9\nx = []\n").unwrap();
            dir.to_path_buf()
        }),
        ("truncated-utf8", |dir| {
            // Cut in the middle of a two-byte character.
            let text = "[features]\n## \u{e9}".as_bytes();
            fs::write(dir.join("Cargo.toml"), &text[..text.len() - 1]).unwrap();
            dir.to_path_buf()
        }),
        ("manifest-dir-is-a-file", |dir| {
            fs::write(dir.join("file"), "").unwrap();
            dir.join("file")
        }),
        #[cfg(unix)]
        ("dangling-symlink", |dir| {
            std::os::unix::fs::symlink(dir.join("nowhere.toml"), dir.join("Cargo.toml")).unwrap();
            dir.to_path_buf()
        }),
    ];
    for (name, setup) in cases {
        let manifest_dir = setup(&scratch(&format!("unreadable-{}", name)));
        let outcome = expand(name, ManifestDir::Path(&manifest_dir), "");
        let manifest = manifest_dir.join("Cargo.toml");
        assert_eq!(outcome.message(), rust_read_error(&manifest), "{}", name);
        // The file is named by its path, with the place of the first byte
        // that is not UTF-8.
        let place = match name {
            "invalid-utf8" => ":2:7",
            "truncated-utf8" => ":2:4",
            _ => "",
        };
        assert!(
            format!("{}\n", outcome.error()).contains(&format!(
                "--> {}{}\n",
                manifest.display(),
                place
            )),
            "{}: {}",
            name,
            outcome.error()
        );
    }
}

#[cfg(unix)]
#[test]
fn manifest_without_read_permission() {
    use std::os::unix::fs::PermissionsExt;
    let dir = scratch("no-read-permission");
    let manifest = dir.join("Cargo.toml");
    fs::write(&manifest, "[features]\n## Readable after all\nx = []\n").unwrap();
    fs::set_permissions(&manifest, fs::Permissions::from_mode(0o000)).unwrap();
    let outcome = expand("no-read-permission", ManifestDir::Path(&dir), "");
    if fs::read(&manifest).is_ok() {
        // Running as root: permission bits do not stop reading.
        assert_eq!(outcome.text(), "* **`x`** —  Readable after all\n");
    } else {
        assert_eq!(outcome.message(), rust_read_error(&manifest));
    }
}

/// A manifest that is no regular file is refused, and a Cargo.toml.orig that
/// is none is ignored, without rustc waiting on it: each named pipe here has
/// no writer, so opening or reading it would wait for ever (the support
/// module's timeout ends the run), and reading /dev/zero would fill memory.
#[cfg(unix)]
#[test]
fn manifests_that_are_no_regular_files() {
    use std::os::unix::fs::symlink;
    type Make = fn(&Path);
    let pipe: Make = |path| {
        let status = std::process::Command::new("mkfifo").arg(path).status().unwrap();
        assert!(status.success(), "mkfifo {}", path.display());
    };
    let zero: Make = |path| symlink("/dev/zero", path).unwrap();
    use Expected::{Error, Text};
    let undocumented = "[features]\nfoo = []\n";
    let from_cargo_toml = || Text("*No documented features in Cargo.toml*".to_string());
    let cases: Vec<(&str, &str, Make, Expected)> = vec![
        ("pipe", "Cargo.toml", pipe, Error("it is a named pipe, not a regular file")),
        ("zero", "Cargo.toml", zero, Error("it is a character device, not a regular file")),
        ("orig-pipe", "Cargo.toml.orig", pipe, from_cargo_toml()),
        ("orig-zero", "Cargo.toml.orig", zero, from_cargo_toml()),
    ];
    for (name, file, make, expected) in cases {
        let dir = scratch(&format!("not-regular-{}", name));
        if file == "Cargo.toml.orig" {
            fs::write(dir.join("Cargo.toml"), undocumented).unwrap();
        }
        make(&dir.join(file));
        let outcome = expand(name, ManifestDir::Path(&dir), "");
        match expected {
            Text(text) => assert_eq!(outcome.text(), text, "{}", name),
            Error(why) => {
                assert_eq!(outcome.message(), format!("Can't open Cargo.toml: {}", why), "{}", name)
            }
        }
    }
}

enum Expected {
    Text(String),
    Error(&'static str),
}

#[test]
fn odd_but_valid_text_is_documented() {
    use Expected::{Error, Text};
    let deep = 50_000;
    let nested_value = format!("{}{}", "[{".repeat(deep), "}]".repeat(deep));
    let after = "## After the deep values\nafter = []\n";
    let documented_after = || Text("* **`after`** —  After the deep values\n".to_string());
    let words = "word ".repeat(2_000_000);
    let cases: Vec<(&str, Vec<u8>, Expected)> = vec![
        (
            "nul-in-doc-and-name",
            b"[features]\n## before\0after\n\"x\0y\" = []\n".to_vec(),
            Text("* **`x\0y`** —  before\0after\n".to_string()),
        ),
        (
            "nul-in-message",
            b"[package]\n\0 = ]\n".to_vec(),
            Error("Parse error while parsing value \0: unbalanced source"),
        ),
        (
            "deep-brackets-on-one-line",
            format!(
                "[package]\nmetadata = {0}\n[features]\nlist = [{0}]\n{1}",
                nested_value, after
            )
            .into_bytes(),
            documented_after(),
        ),
        (
            "deep-brackets-over-many-lines",
            format!(
                "[package]\nmetadata = {}{}[features]\n{}",
                "[\n{\n".repeat(deep),
                "}\n]\n".repeat(deep),
                after
            )
            .into_bytes(),
            documented_after(),
        ),
        (
            "deep-brackets-never-closed",
            format!("[package]\nmetadata = {}\n", "[\n{\n".repeat(deep)).into_bytes(),
            Error("Parse error while parsing value metadata: unbalanced source"),
        ),
        (
            "long-line",
            format!("[features]\n## {}\nx = []\n", words).into_bytes(),
            Text(format!("* **`x`** —  {}\n", words.trim_end())),
        ),
    ];
    for (name, manifest, expected) in cases {
        let dir = scratch(name);
        fs::write(dir.join("Cargo.toml"), &manifest).unwrap();
        let outcome = expand(name, ManifestDir::Path(&dir), "");
        match expected {
            Text(text) => assert!(outcome.text() == text, "{}: the expansion differs", name),
            // Newer compilers show a NUL in a message as U+2400.
            Error(message) => {
                assert_eq!(outcome.message().replace('\u{2400}', "\0"), message, "{}", name)
            }
        }
    }
}

/// Tens of megabytes: filler that is read and skipped, a hundred thousand
/// documented features, each enabled by default through the one before it.
#[test]
fn very_large_manifest() {
    let features = 100_000;
    let mut manifest = String::from("[package]\nname = \"large\"\n");
    let filler = format!("# {}\n", "filler ".repeat(140));
    for i in 0..20_000 {
        manifest.push_str(&filler);
        manifest.push_str(&format!("key{} = \"{}\"\n", i, "value ".repeat(100)));
    }
    manifest.push_str("[features]\ndefault = [\"f0\"]\n");
    let mut expected = String::new();
    for i in 0..features {
        manifest.push_str(&format!("## Feature number {}\nf{} = [\"f{}\"]\n", i, i, i + 1));
        expected
            .push_str(&format!("* **`f{}`** *(enabled by default)* —  Feature number {}\n", i, i));
    }
    assert!(manifest.len() > 20_000_000, "{} bytes", manifest.len());

    let dir = scratch("very-large");
    fs::write(dir.join("Cargo.toml"), &manifest).unwrap();
    let outcome = expand("very-large", ManifestDir::Path(&dir), "");
    assert!(outcome.text() == expected, "the expansion differs");
}
