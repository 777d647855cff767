//! Runs the real compiler over a one-line crate that invokes the macro, with
//! `CARGO_MANIFEST_DIR` pointing wherever a test wants, and reports what came
//! out: the expanded text (the compiled program prints it) or the compiler's
//! diagnostics.

#![allow(dead_code)]

use std::ffi::{OsStr, OsString};
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{Command, ExitStatus, Stdio};
use std::time::{Duration, Instant};

/// Longer than any case needs (the largest takes a few seconds); a case that
/// hits it has hung.
const TIMEOUT: Duration = Duration::from_secs(120);

/// What a compilation gave.
#[derive(Debug)]
pub enum Outcome {
    /// The macro expanded and the program printed this text.
    Expanded(Vec<u8>),
    /// The compiler rejected the crate; its diagnostics.
    Rejected(String),
}

impl Outcome {
    /// The expansion as text; fails the test on a compile error.
    pub fn text(&self) -> String {
        match self {
            Outcome::Expanded(bytes) => String::from_utf8(bytes.clone()).expect("UTF-8 expansion"),
            Outcome::Rejected(stderr) => panic!("expected an expansion, got:\n{}", stderr),
        }
    }

    /// The diagnostics; fails the test when the macro expanded.
    pub fn stderr(&self) -> &str {
        match self {
            Outcome::Expanded(bytes) => panic!(
                "expected a compile error, got the expansion:\n{}",
                String::from_utf8_lossy(bytes)
            ),
            Outcome::Rejected(stderr) => stderr,
        }
    }

    /// The message of the single error, as the compiler shows it: the text
    /// after "error: " up to the line that gives its location. The compiler
    /// indents the further lines of a message to line up under its first.
    pub fn error(&self) -> String {
        let stderr = self.stderr();
        let message = stderr
            .strip_prefix("error: ")
            .and_then(|rest| rest.split("\n --> ").next())
            .unwrap_or_else(|| panic!("no error at the start of:\n{}", stderr))
            .replace("\n       ", "\n");
        assert!(
            stderr.contains("error: aborting due to 1 previous error")
                || stderr.contains("error: aborting due to previous error"),
            "expected exactly one error:\n{}",
            stderr
        );
        message
    }

    /// The error's message alone: its lines up to the first that says where
    /// in the manifest the failure lies (`--> PATH…`).
    pub fn message(&self) -> String {
        let error = self.error();
        let mut lines: Vec<&str> = Vec::new();
        for line in error.split('\n') {
            if line.trim_start().starts_with("--> ") {
                break;
            }
            lines.push(line);
        }
        lines.join("\n")
    }
}

/// Where `CARGO_MANIFEST_DIR` points for one compilation.
pub enum ManifestDir<'a> {
    Path(&'a Path),
    Raw(&'a OsStr),
    Unset,
}

/// Compiles `const DOC: &str = quillmark::quillmark!(ARGS);` in a crate of its
/// own, runs it when it compiles, and checks that the compiler itself came
/// through: it finished in time, was not killed by a signal and did not crash.
pub fn expand(case: &str, manifest_dir: ManifestDir, args: &str) -> Outcome {
    let work = fresh_dir(&Path::new("rustc").join(case));
    let source = work.join("main.rs");
    fs::write(
        &source,
        format!(
            "const DOC: &str = quillmark::quillmark!({});\n\
             fn main() {{\n    \
                 use std::io::Write;\n    \
                 std::io::stdout().write_all(DOC.as_bytes()).unwrap();\n\
             }}\n",
            args
        ),
    )
    .unwrap();
    let program = work.join(format!("main{}", std::env::consts::EXE_SUFFIX));

    let mut rustc = Command::new(rustc_path());
    rustc
        .current_dir(&work)
        .args(["--edition", "2021", "--crate-type", "bin", "--color", "never"])
        .args(["-C", "debuginfo=0", "-o"])
        .arg(&program)
        .arg("--extern")
        .arg(extern_arg())
        .arg("main.rs");
    match manifest_dir {
        ManifestDir::Path(dir) => rustc.env("CARGO_MANIFEST_DIR", dir),
        ManifestDir::Raw(value) => rustc.env("CARGO_MANIFEST_DIR", value),
        ManifestDir::Unset => rustc.env_remove("CARGO_MANIFEST_DIR"),
    };
    let (status, _, stderr) = run(rustc, &work, "rustc");
    let stderr = String::from_utf8_lossy(&stderr).into_owned();
    assert!(
        status.code() == Some(0) || status.code() == Some(1),
        "rustc ended with {} (a crash, not a compile error):\n{}",
        status,
        stderr
    );
    assert!(!stderr.contains("internal compiler error"), "rustc crashed:\n{}", stderr);
    if !status.success() {
        return Outcome::Rejected(stderr);
    }

    let (status, stdout, stderr) = run(Command::new(&program), &work, "the compiled program");
    assert!(status.success(), "{}", String::from_utf8_lossy(&stderr));
    Outcome::Expanded(stdout)
}

/// A fresh, empty folder for the manifest of one case.
pub fn scratch(case: &str) -> PathBuf {
    fresh_dir(&Path::new("manifests").join(case))
}

fn fresh_dir(relative: &Path) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("quillmark").join(relative);
    if dir.exists() {
        make_removable(&dir);
        fs::remove_dir_all(&dir).unwrap();
    }
    fs::create_dir_all(&dir).unwrap();
    dir
}

/// A committed fixture crate under tests/crates.
pub fn fixture(name: &str) -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/crates").join(name)
}

/// A crate of tests/crates and what the macro makes of it with no argument.
pub struct FixtureCrate {
    pub name: String,
    pub dir: PathBuf,
    pub expected: Expected,
}

pub enum Expected {
    /// The expanded text: the crate's expected.md, byte for byte.
    Markdown(String),
    /// The message of the compile error: the crate's expected.err, less a
    /// final line feed.
    Error(String),
}

/// Every crate of tests/crates, by name. A folder there without a Cargo.toml
/// and exactly one of expected.md and expected.err fails the test.
pub fn fixture_crates() -> Vec<FixtureCrate> {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/crates");
    let mut crates: Vec<FixtureCrate> = fs::read_dir(&root)
        .unwrap()
        .map(|entry| entry.unwrap().path())
        .filter(|path| path.is_dir())
        .map(|dir| {
            let name = dir.file_name().unwrap().to_string_lossy().into_owned();
            assert!(
                dir.join("Cargo.toml").is_file(),
                "{}: a fixture crate needs a Cargo.toml",
                name
            );
            let read = |file: &str| {
                let path = dir.join(file);
                path.is_file().then(|| {
                    fs::read_to_string(&path)
                        .unwrap_or_else(|e| panic!("{}: {}", path.display(), e))
                })
            };
            let expected = match (read("expected.md"), read("expected.err")) {
                (Some(markdown), None) => Expected::Markdown(markdown),
                (None, Some(mut message)) => {
                    if message.ends_with('\n') {
                        message.pop();
                    }
                    Expected::Error(message)
                }
                _ => panic!(
                    "{}: a fixture crate needs exactly one of expected.md and expected.err",
                    name
                ),
            };
            FixtureCrate { name, dir, expected }
        })
        .collect();
    crates.sort_by(|a, b| a.name.cmp(&b.name));
    assert!(!crates.is_empty(), "no fixture crates in {}", root.display());
    crates
}

/// Restores write and read permission that a test took away, so the folder
/// can be removed.
fn make_removable(dir: &Path) {
    for entry in fs::read_dir(dir).into_iter().flatten().flatten() {
        let path = entry.path();
        if let Ok(meta) = fs::symlink_metadata(&path) {
            if meta.file_type().is_symlink() {
                continue;
            }
            let mut permissions = meta.permissions();
            #[allow(clippy::permissions_set_readonly_false)]
            permissions.set_readonly(false);
            #[cfg(unix)]
            {
                use std::os::unix::fs::PermissionsExt;
                permissions.set_mode(0o755);
            }
            let _ = fs::set_permissions(&path, permissions);
            if meta.is_dir() {
                make_removable(&path);
            }
        }
    }
}

/// Runs `command` with its output in files (so a large output cannot fill a
/// pipe), killing it when it outlives TIMEOUT.
fn run(mut command: Command, work: &Path, what: &str) -> (ExitStatus, Vec<u8>, Vec<u8>) {
    let out_path = work.join(format!("{}.stdout", what.replace(' ', "-")));
    let err_path = work.join(format!("{}.stderr", what.replace(' ', "-")));
    let mut child = command
        .stdin(Stdio::null())
        .stdout(File::create(&out_path).unwrap())
        .stderr(File::create(&err_path).unwrap())
        .spawn()
        .unwrap_or_else(|e| panic!("cannot start {}: {}", what, e));
    let start = Instant::now();
    let status = loop {
        if let Some(status) = child.try_wait().unwrap() {
            break status;
        }
        if start.elapsed() > TIMEOUT {
            let _ = child.kill();
            let _ = child.wait();
            panic!("{} did not finish within {:?}", what, TIMEOUT);
        }
        std::thread::sleep(Duration::from_millis(10));
    };
    (status, fs::read(&out_path).unwrap(), fs::read(&err_path).unwrap())
}

/// The minor version of the compiler, e.g. 63 for 1.63.0.
pub fn rustc_minor_version() -> u32 {
    let output = Command::new(rustc_path()).arg("--version").output().unwrap();
    let text = String::from_utf8(output.stdout).unwrap();
    // "rustc 1.63.0 (...)"
    let version = text.split_whitespace().nth(1).expect("rustc --version");
    version.split('.').nth(1).and_then(|minor| minor.parse().ok()).expect("a version")
}

/// The compiler that built this test (cargo passes it on through RUSTC when
/// it was chosen explicitly; otherwise the one on the PATH, which rustup
/// resolves to the same toolchain).
fn rustc_path() -> OsString {
    std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into())
}

/// `quillmark=<path of the compiled macro>`. Cargo builds the macro into the
/// same deps folder as this test binary; the newest such library is the one
/// this test was built with.
fn extern_arg() -> OsString {
    let exe = std::env::current_exe().unwrap();
    let deps = exe.parent().unwrap();
    let (prefix, suffix) = (std::env::consts::DLL_PREFIX, std::env::consts::DLL_SUFFIX);
    let wanted = format!("{}quillmark-", prefix);
    let library = fs::read_dir(deps)
        .unwrap()
        .flatten()
        .filter(|entry| {
            let name = entry.file_name();
            let name = name.to_string_lossy();
            name.starts_with(&wanted) && name.ends_with(suffix)
        })
        .max_by_key(|entry| entry.metadata().and_then(|m| m.modified()).ok())
        .unwrap_or_else(|| panic!("no {}quillmark-*{} in {}", prefix, suffix, deps.display()))
        .path();
    let mut arg = OsString::from("quillmark=");
    arg.push(library);
    arg
}
