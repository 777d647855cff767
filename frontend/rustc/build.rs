//! Compiles the C++ side of the macro into a static library that the proc-macro
//! crate links, and with the `cli` feature the C++ of the command into a
//! second one that the `cargo-quillmark` binary links.
//!
//! The macro's sources are every `.cpp` directly inside `engine/`, `platform/`,
//! `frontend/` and `frontend/rustc/`: this listing is the one place that names
//! them (the stand-in host in `frontend/testing/` is for the C++ unit tests and
//! stays out). They are compiled as a few translation units that each include
//! a share of them, all at once: most of each compiler run goes to the
//! standard headers, so fewer, larger units build faster, and running them side
//! by side uses the cores that cargo gives this script. The price: two files
//! may not define internal helpers of the same name in the same namespace
//! (anonymous namespaces included), or this build fails where the CMake one
//! does not.
//!
//! The compiler and its flags are the ones the `cc` crate would choose for
//! the target: `CXX`, `CXX_<target>`, `CXXFLAGS` and the platform's default
//! (`c++`: g++ or clang on Linux, Apple clang on macOS, MSVC's `cl.exe`,
//! found without a developer prompt, on Windows). On Windows `cc` itself
//! finds them (toolchain/with_cc.rs); elsewhere toolchain/plain.rs reads the
//! same variables, so the build does not wait for `cc` to compile. Either way
//! this script runs the compiler itself, one process per unit, archives the
//! objects and tells cargo how to link them and the C++ runtime (libstdc++ on
//! Linux, libc++ on macOS and the BSDs, or `CXXSTDLIB`; MSVC's runtime is
//! linked by rustc). Without `CXXSTDLIB`, a `-stdlib=libc++` or
//! `-stdlib=libstdc++` among the compiler's flags picks the runtime.
//!
//! - `-std=c++17` (`/std:c++17` with MSVC) is always passed; a compiler that
//!   cannot compile the sources stops the build here with a message that names
//!   it and what it needs.
//! - `-fno-lto` keeps a global `-flto` in `CXXFLAGS` from turning the library
//!   into bitcode that the linker of a proc-macro cannot use.
//! - MSVC needs `/EHsc` for standard C++ exception handling (the entries catch
//!   `std::bad_alloc`) and `/utf-8` so that the UTF-8 literals in the sources
//!   (the em dash of a bullet) are read as UTF-8.

// `quillmark_cc` is a cfg that users set through RUSTFLAGS; rustc 1.80 and
// later would warn that it is not declared, older ones do not know the lint.
#![allow(unknown_lints, unexpected_cfgs)]

#[cfg_attr(any(windows, quillmark_cc), path = "toolchain/with_cc.rs")]
#[cfg_attr(not(any(windows, quillmark_cc)), path = "toolchain/plain.rs")]
mod toolchain;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// Folders whose top-level `.cpp` files make up the macro's library.
const MACRO_DIRS: [&str; 4] = ["engine", "platform", "frontend", "frontend/rustc"];

/// The command's folder; its `main.cpp` is the CMake-built program's entry,
/// which the Rust binary replaces. The command links the macro's library
/// for the engine and the file reading.
const COMMAND_DIR: &str = "cli";

/// The environment variables that choose the compiler, its flags and the
/// archiver; each is also read with a `_<target>` suffix or a `HOST_` or
/// `TARGET_` prefix.
const COMPILER_VARIABLES: [&str; 4] = ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR"];

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").expect("TARGET");

    println!("cargo:rerun-if-changed=frontend/rustc/build.rs");
    println!("cargo:rerun-if-changed=frontend/rustc/toolchain/plain.rs");
    println!("cargo:rerun-if-changed=frontend/rustc/toolchain/with_cc.rs");
    println!("cargo:rerun-if-changed=cmake/warning_flags.txt");
    for variable in COMPILER_VARIABLES {
        println!("cargo:rerun-if-env-changed={}", variable);
        println!("cargo:rerun-if-env-changed={}_{}", variable, target);
        println!("cargo:rerun-if-env-changed={}_{}", variable, target.replace('-', "_"));
        println!("cargo:rerun-if-env-changed=HOST_{}", variable);
        println!("cargo:rerun-if-env-changed=TARGET_{}", variable);
    }
    println!("cargo:rerun-if-env-changed=CRATE_CC_NO_DEFAULTS");
    println!("cargo:rerun-if-env-changed=RUSTC_WRAPPER");

    let mut macro_sources = Vec::new();
    for dir in MACRO_DIRS {
        macro_sources.extend(sources_in(&root.join(dir)));
    }
    for header in files_in(&root.join("engine/include/quillmark")) {
        println!("cargo:rerun-if-changed={}", header.display());
    }
    assert!(!macro_sources.is_empty(), "no C++ sources found");

    let toolchain = configured_toolchain(&root, &target);
    let units = unit_count();
    let library =
        compile_library(&toolchain, &root, &out_dir, "quillmark_cpp", "", &macro_sources, units);
    let runtime = cpp_runtime(&toolchain, &target);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=quillmark_cpp");
    if let Some(runtime) = &runtime {
        println!("cargo:rustc-link-lib={}", runtime);
    }

    if env::var_os("CARGO_FEATURE_CLI").is_some() {
        // The command's own sources, linked into the binary only, before the
        // macro's library, which holds the engine and the file reading they
        // call.
        let command_sources: Vec<PathBuf> = sources_in(&root.join(COMMAND_DIR))
            .into_iter()
            .filter(|file| file.file_name().map_or(true, |name| name != "main.cpp"))
            .collect();
        let version = format!("#define QUILLMARK_VERSION \"{}\"\n", env!("CARGO_PKG_VERSION"));
        let command = compile_library(
            &toolchain,
            &root,
            &out_dir,
            "quillmark_command",
            &version,
            &command_sources,
            units,
        );
        println!("cargo:rustc-link-arg-bins={}", command.display());
        println!("cargo:rustc-link-arg-bins={}", library.display());
        if let Some(runtime) = &runtime {
            println!("cargo:rustc-link-arg-bins=-l{}", runtime);
        }
    }
}

/// The compiler and the flags every unit is compiled with.
fn configured_toolchain(root: &Path, target: &str) -> toolchain::Toolchain {
    let includes = [
        root.to_path_buf(),
        root.join("engine/include"),
        root.join("platform"),
        root.join("frontend"),
    ];
    let mut flags: Vec<String> = Vec::new();
    let warnings = fs::read_to_string(root.join("cmake/warning_flags.txt"))
        .expect("read cmake/warning_flags.txt");
    flags.extend(warnings.split_whitespace().map(String::from));
    flags.push("-std=c++17".into());
    flags.push("-fno-lto".into());
    toolchain::Toolchain::new(&includes, &flags, target)
}

/// As many units as cargo gives this script jobs, up to four.
fn unit_count() -> usize {
    let jobs = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1);
    jobs.clamp(1, 4)
}

/// Compiles `sources` as `units` translation units at once, each starting
/// with `prelude`, and archives them as `name`. Gives the archive's path.
fn compile_library(
    toolchain: &toolchain::Toolchain,
    root: &Path,
    out_dir: &Path,
    name: &str,
    prelude: &str,
    sources: &[PathBuf],
    units: usize,
) -> PathBuf {
    let mut running = Vec::new();
    let mut objects = Vec::new();
    for (i, share) in shares(sources, units).iter().enumerate() {
        if share.is_empty() {
            continue;
        }
        let mut unity = prelude.to_string();
        for source in share {
            let relative = source.strip_prefix(root).expect("source inside the crate");
            let parts: Vec<_> = relative.iter().map(|part| part.to_string_lossy()).collect();
            unity.push_str(&format!("#include \"{}\"\n", parts.join("/")));
        }
        let unit = out_dir.join(format!("{}_{}.cpp", name, i));
        let extension = if toolchain.is_msvc() { "obj" } else { "o" };
        let object = out_dir.join(format!("{}_{}.{}", name, i, extension));
        write_if_changed(&unit, &unity);
        let child = toolchain
            .compile_command(&unit, &object)
            .stdout(std::process::Stdio::piped())
            .stderr(std::process::Stdio::piped())
            .spawn()
            .unwrap_or_else(|e| {
                panic!("quillmark: cannot run the C++ compiler `{}`: {}", toolchain.name(), e)
            });
        running.push(child);
        objects.push(object);
    }
    for child in running {
        let output = child.wait_with_output().expect("wait for the C++ compiler");
        if !output.status.success() {
            eprint!("{}", String::from_utf8_lossy(&output.stdout));
            eprint!("{}", String::from_utf8_lossy(&output.stderr));
            panic!(
                "quillmark: the C++ compiler `{}` could not compile the macro (its messages are \
                 above). quillmark needs a C++17 compiler with its standard library: g++ 9 or \
                 later, clang 7 or later, Apple clang 11 or later, or MSVC 2019 or later. Set CXX \
                 to choose another compiler.",
                toolchain.name()
            );
        }
    }
    let path = toolchain.archive(name, &objects, out_dir);
    check_linkable(&path);
    path
}

/// The sources split into `units` shares of about the same size, each in
/// the listing's order.
fn shares(sources: &[PathBuf], units: usize) -> Vec<Vec<PathBuf>> {
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|file| (fs::metadata(file).map(|m| m.len()).unwrap_or(0), file))
        .collect();
    by_size.sort_by_key(|&(size, _)| std::cmp::Reverse(size));
    let mut shares: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); units];
    for (size, file) in by_size {
        let lightest = shares.iter_mut().min_by_key(|(total, _)| *total).expect("a share");
        lightest.0 += size;
        lightest.1.push(file.clone());
    }
    shares
        .into_iter()
        .map(|(_, mut files)| {
            files.sort();
            files
        })
        .collect()
}

/// Stops the build when the archive holds link-time-optimisation bitcode
/// rather than machine code (a `-flto` in CXXFLAGS that `-fno-lto` did not
/// override): rustc would otherwise fail later, saying only that it cannot
/// find the crate.
fn check_linkable(archive: &Path) {
    let bytes = match fs::read(archive) {
        Ok(bytes) => bytes,
        Err(_) => return,
    };
    let contains = |needle: &[u8]| bytes.windows(needle.len()).any(|window| window == needle);
    if contains(b"__gnu_lto_slim") || contains(b"BC\xC0\xDE") {
        panic!(
            "quillmark: the C++ library {} holds link-time-optimisation bitcode instead of machine \
             code, which a proc-macro cannot link. Remove -flto from CXXFLAGS for this build, or \
             add -ffat-lto-objects.",
            archive.display()
        );
    }
}

/// `NAME_<target>`, `NAME_<target with underscores>`, then `HOST_NAME` for a
/// build for this host or `TARGET_NAME` for another, then `NAME`: the order
/// in which the `cc` crate reads a variable.
fn variable_names(name: &str, target: &str) -> [String; 4] {
    let host = env::var("HOST").unwrap_or_default();
    let kind = if host == target { "HOST" } else { "TARGET" };
    [
        format!("{}_{}", name, target),
        format!("{}_{}", name, target.replace('-', "_")),
        format!("{}_{}", kind, name),
        name.to_string(),
    ]
}

/// The value of the first of `variable_names` that is set.
fn target_variable(name: &str, target: &str) -> Option<String> {
    variable_names(name, target).iter().find_map(|name| env::var(name).ok())
}

/// The C++ runtime that a `-stdlib=` among the compiler's flags chooses
/// (clang's switch between libc++ and libstdc++); the last one counts.
fn runtime_from_flags(toolchain: &toolchain::Toolchain) -> Option<&'static str> {
    toolchain.flags().iter().rev().find_map(|arg| match arg.to_str() {
        Some("-stdlib=libc++") => Some("c++"),
        Some("-stdlib=libstdc++") => Some("stdc++"),
        _ => None,
    })
}

/// The C++ runtime to link: `CXXSTDLIB` (empty for none), a `-stdlib=` flag,
/// or the platform's, as the `cc` crate chooses it.
fn cpp_runtime(toolchain: &toolchain::Toolchain, target: &str) -> Option<String> {
    if let Some(library) = target_variable("CXXSTDLIB", target) {
        return if library.is_empty() { None } else { Some(library) };
    }
    if let Some(library) = runtime_from_flags(toolchain) {
        return Some(library.to_string());
    }
    if target.contains("msvc") {
        None
    } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        Some("c++".to_string())
    } else if target.contains("android") {
        Some("c++_shared".to_string())
    } else {
        Some("stdc++".to_string())
    }
}

/// The `.cpp` files directly inside `dir`, each announced to cargo, with the
/// headers beside them.
fn sources_in(dir: &Path) -> Vec<PathBuf> {
    let mut sources = Vec::new();
    for file in files_in(dir) {
        match file.extension().and_then(|e| e.to_str()) {
            Some("cpp") => sources.push(file.clone()),
            Some("hpp") | Some("h") => {}
            _ => continue,
        }
        // Files, not folders: a folder would be scanned recursively and every
        // edit of lib.rs would rebuild the C++. A new source file is noticed as
        // soon as any existing one is touched to use it.
        println!("cargo:rerun-if-changed={}", file.display());
    }
    sources
}

/// Writes a generated file only when its content changes, so that its time
/// stays put otherwise.
fn write_if_changed(path: &Path, content: &str) {
    if fs::read_to_string(path).map_or(true, |old| old != content) {
        fs::write(path, content).unwrap_or_else(|e| panic!("write {}: {}", path.display(), e));
    }
}

/// The files directly inside `dir`, sorted so the build is reproducible.
fn files_in(dir: &Path) -> Vec<PathBuf> {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("read {}: {}", dir.display(), e));
    let mut files: Vec<PathBuf> = entries
        .map(|entry| entry.expect("read a directory entry").path())
        .filter(|path| path.is_file())
        .collect();
    files.sort();
    files
}
