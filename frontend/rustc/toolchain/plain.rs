//! The C++ toolchain on every host but Windows: the compiler that `CXX` names
//! (or `c++`), `CXXFLAGS` and `ar`, read the way the `cc` crate reads them,
//! so that the build does not wait for `cc` to compile first.
//!
//! What `cc` would add on these hosts and what is added here: `-O<level>`
//! from cargo's `OPT_LEVEL`, `-g` when cargo asks for debug information,
//! `-fPIC` (the proc-macro is a shared library), `-m32`/`-m64` for x86 and
//! `-arch` on Apple targets (Apple clang would otherwise compile for the
//! architecture it runs as, which under Rosetta is not rustc's), none of them
//! with `CRATE_CC_NO_DEFAULTS`. Then `CXXFLAGS`, then the build's own flags,
//! last so that `-std=c++17` and `-fno-lto` hold. Apple clang reads
//! `MACOSX_DEPLOYMENT_TARGET` itself.
//!
//! A wrapper goes first in `CXX` (`CXX="ccache g++"`), or comes from a
//! `RUSTC_WRAPPER` that is sccache, as with `cc`. Building for another target
//! than the host (only the `cli` binary can be) needs the cross compiler in
//! `CXX_<target>`: the guessing of cross prefixes is left to `cc`, which a
//! `--cfg quillmark_cc` in `RUSTFLAGS` selects on any host.

use std::env;
use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

use crate::target_variable;

pub struct Toolchain {
    program: OsString,
    args: Vec<OsString>,
    /// The program and the words that `CXX` put before the flags.
    name: String,
    archiver: OsString,
}

impl Toolchain {
    /// The compiler and flags for `target`: `includes` as `-I`, then
    /// `flags` (the ones for g++-like compilers).
    pub fn new(includes: &[PathBuf], flags: &[String], target: &str) -> Toolchain {
        let host = env::var("HOST").unwrap_or_default();
        let (program, args) = match target_variable("CXX", target) {
            Some(tool) if Path::new(&tool).exists() => (OsString::from(tool), Vec::new()),
            Some(tool) if !tool.trim().is_empty() => {
                let mut words = tool.split_whitespace().map(OsString::from);
                let program = words.next().expect("a word");
                (program, words.collect())
            }
            _ if host == target => (OsString::from("c++"), Vec::new()),
            _ => panic!(
                "quillmark: building for {} on {} needs the C++ cross compiler in CXX_{} (and \
                 its archiver in AR_{}), or `--cfg quillmark_cc` in RUSTFLAGS to let the cc crate \
                 look for one",
                target,
                host,
                target.replace('-', "_"),
                target.replace('-', "_")
            ),
        };
        let (program, mut args) = with_rustc_wrapper(program, args);
        let mut name = Path::new(&program).display().to_string();
        for word in &args {
            name.push(' ');
            name.push_str(&word.to_string_lossy());
        }

        if env::var_os("CRATE_CC_NO_DEFAULTS").is_none() {
            args.extend(default_flags(target).into_iter().map(OsString::from));
        }
        if let Some(flags) = target_variable("CXXFLAGS", target) {
            args.extend(flags.split_ascii_whitespace().map(OsString::from));
        }
        for dir in includes {
            let mut include = OsString::from("-I");
            include.push(dir);
            args.push(include);
        }
        args.extend(flags.iter().map(OsString::from));

        let archiver = match target_variable("AR", target) {
            Some(ar) => OsString::from(ar),
            None if target.contains("illumos") => OsString::from("gar"),
            None => OsString::from("ar"),
        };
        Toolchain { program, args, name, archiver }
    }

    /// The compiler as the messages name it.
    pub fn name(&self) -> String {
        self.name.clone()
    }

    pub fn is_msvc(&self) -> bool {
        false
    }

    /// The compiler's flags, `CXXFLAGS` among them.
    pub fn flags(&self) -> &[OsString] {
        &self.args
    }

    /// The command that compiles `unit` into `object`.
    pub fn compile_command(&self, unit: &Path, object: &Path) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args).arg("-c").arg(unit).arg("-o").arg(object);
        command
    }

    /// Archives `objects` as `lib<name>.a` in `out_dir`, with a symbol table.
    pub fn archive(&self, name: &str, objects: &[PathBuf], out_dir: &Path) -> PathBuf {
        let library = out_dir.join(format!("lib{}.a", name));
        let _ = std::fs::remove_file(&library);
        let status = Command::new(&self.archiver)
            // Apple's ar then writes zero dates, as `cc` has it do.
            .env("ZERO_AR_DATE", "1")
            .arg("crs")
            .arg(&library)
            .args(objects)
            .status()
            .unwrap_or_else(|e| {
                panic!(
                    "quillmark: cannot run the archiver `{}`: {}",
                    self.archiver.to_string_lossy(),
                    e
                )
            });
        if !status.success() {
            panic!(
                "quillmark: the archiver `{}` could not build {} ({}); set AR to another one",
                self.archiver.to_string_lossy(),
                library.display(),
                status
            );
        }
        library
    }
}

/// A `RUSTC_WRAPPER` that caches C++ as well (sccache, cachepot) wraps the
/// compiler too, unless `CXX` already starts with a wrapper.
fn with_rustc_wrapper(program: OsString, args: Vec<OsString>) -> (OsString, Vec<OsString>) {
    const WRAPPERS: [&str; 5] = ["ccache", "distcc", "sccache", "icecc", "cachepot"];
    let stem = |path: &OsString| {
        Path::new(path).file_stem().and_then(|stem| stem.to_str()).map(str::to_string)
    };
    if stem(&program).map_or(false, |stem| WRAPPERS.contains(&stem.as_str())) {
        return (program, args);
    }
    match env::var_os("RUSTC_WRAPPER") {
        Some(wrapper)
            if matches!(stem(&wrapper).as_deref(), Some("sccache") | Some("cachepot")) =>
        {
            let mut wrapped = vec![program];
            wrapped.extend(args);
            (wrapper, wrapped)
        }
        _ => (program, args),
    }
}

/// What `cc` adds for `target` unless `CRATE_CC_NO_DEFAULTS` is set.
fn default_flags(target: &str) -> Vec<String> {
    let mut flags = Vec::new();
    match env::var("OPT_LEVEL").as_deref() {
        Ok("z") | Ok("s") => flags.push("-Os".to_string()),
        Ok(level) if !level.is_empty() => flags.push(format!("-O{}", level)),
        _ => {}
    }
    if env::var("DEBUG").map_or(false, |debug| debug != "false") {
        flags.push("-g".to_string());
    }
    if !target.contains("windows") {
        flags.push("-fPIC".to_string());
    }
    if target.contains("i686") || target.contains("i586") {
        flags.push("-m32".to_string());
    } else if target == "x86_64-unknown-linux-gnux32" {
        flags.push("-mx32".to_string());
    } else if target.contains("x86_64") || target.contains("powerpc64") {
        flags.push("-m64".to_string());
    }
    if target.contains("apple-darwin") {
        let arch = match target.split('-').next().unwrap_or("") {
            "aarch64" => "arm64",
            "i686" => "i386",
            other => other,
        };
        flags.push("-arch".to_string());
        flags.push(arch.to_string());
    }
    flags
}
