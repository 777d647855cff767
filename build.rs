//! Compiles the macro's C++ into a static library that the proc-macro links,
//! and with the `cli` feature the command's C++ into a second one that the
//! `cargo-quillmark` binary links.
//!
//! The macro's sources are the `.cpp` files directly inside `engine/`,
//! `platform/` and `frontend/`; the command's are those of `cli/` but its
//! `main.cpp`, the entry of the CMake-built program. The `cc` crate chooses
//! the compiler, its flags and the archiver for the target (`CXX`,
//! `CXXFLAGS`, `AR` and their target forms); this script adds:
//!
//! - `-std=c++17` (`/std:c++17` with MSVC); a compiler that cannot compile the
//!   sources stops the build with a message that names it and what it needs;
//! - `-fno-lto`, so that a global `-flto` in `CXXFLAGS` does not turn the
//!   library into bitcode, which the linker of a proc-macro cannot use; an
//!   archive that still holds bitcode stops the build;
//! - the C++ runtime that a `-stdlib=libc++` or `-stdlib=libstdc++` among the
//!   flags picks, when no `CXXSTDLIB` does;
//! - for MSVC, `/EHsc` (the entries catch exceptions) and `/utf-8` (the
//!   sources' UTF-8 literals).
//!
//! The sources are compiled as a few translation units that each include a
//! share of them, side by side, as many as cargo gives this script jobs (up
//! to four): most of a compiler run goes to the standard headers, so fewer,
//! larger units build faster. With one job, every source is in one unit.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Stdio};

const MACRO_DIRS: [&str; 3] = ["engine", "platform", "frontend"];
const COMMAND_DIR: &str = "cli";

/// The variables that choose the compiler, its flags, the runtime and the
/// archiver; `cc` also reads each with a `_<target>` suffix or a `HOST_` or
/// `TARGET_` prefix.
const COMPILER_VARIABLES: [&str; 4] = ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR"];

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").expect("TARGET");

    println!("cargo:rerun-if-changed=build.rs");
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
    for header in files_in(&root.join("engine/include/quillmark")) {
        println!("cargo:rerun-if-changed={}", header.display());
    }

    let mut build = cc::Build::new();
    build.cpp(true);
    for dir in ["", "engine/include", "platform", "frontend"] {
        build.include(root.join(dir));
    }
    let compiler = build.get_compiler();
    if compiler.is_like_msvc() {
        build.flag("/std:c++17").flag("/EHsc").flag("/utf-8").flag("/permissive-");
    } else {
        let warnings = fs::read_to_string(root.join("cmake/warning_flags.txt"))
            .expect("read cmake/warning_flags.txt");
        for flag in warnings.split_whitespace() {
            build.flag(flag);
        }
        build.flag("-std=c++17").flag("-fno-lto");
    }
    if target_variable("CXXSTDLIB", &target).is_none() {
        if let Some(runtime) = runtime_from_flags(&compiler) {
            build.cpp_link_stdlib(runtime);
        }
    }
    let units = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(1).clamp(1, 4);

    let mut macro_sources = Vec::new();
    for dir in MACRO_DIRS {
        macro_sources.extend(sources_in(&root.join(dir)));
    }
    // cc archives the library and tells cargo to link it and the C++ runtime.
    let library =
        compile_library(&build, &root, &out_dir, "quillmark_cpp", "", &macro_sources, units);

    if env::var_os("CARGO_FEATURE_CLI").is_some() {
        // The command's sources are linked into the binary only, before the
        // macro's library, which holds the engine and the file reading.
        let command_sources: Vec<PathBuf> = sources_in(&root.join(COMMAND_DIR))
            .into_iter()
            .filter(|file| !file.ends_with("main.cpp"))
            .collect();
        let version = format!("#define QUILLMARK_VERSION \"{}\"\n", env!("CARGO_PKG_VERSION"));
        let mut command_build = build.clone();
        command_build.cargo_metadata(false);
        let command = compile_library(
            &command_build,
            &root,
            &out_dir,
            "quillmark_command",
            &version,
            &command_sources,
            units,
        );
        println!("cargo:rustc-link-arg-bins={}", command.display());
        println!("cargo:rustc-link-arg-bins={}", library.display());
        if let Some(runtime) = cpp_runtime(&compiler, &target) {
            println!("cargo:rustc-link-arg-bins=-l{}", runtime);
        }
    }
}

/// Compiles `sources` as `units` translation units at once, each starting
/// with `prelude`, and has `cc` archive them as `name`. Returns the archive's
/// path.
fn compile_library(
    build: &cc::Build,
    root: &Path,
    out_dir: &Path,
    name: &str,
    prelude: &str,
    sources: &[PathBuf],
    units: usize,
) -> PathBuf {
    let compiler = build.get_compiler();
    let msvc = compiler.is_like_msvc();
    let mut running: Vec<Child> = Vec::new();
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
        let object = out_dir.join(format!("{}_{}.{}", name, i, if msvc { "obj" } else { "o" }));
        write_if_changed(&unit, &unity);
        let mut command = compiler.to_command();
        if msvc {
            command.arg("/c").arg(&unit).arg(format!("/Fo{}", object.display()));
        } else {
            command.arg("-c").arg(&unit).arg("-o").arg(&object);
        }
        let child = command.stdout(Stdio::piped()).stderr(Stdio::piped()).spawn();
        running.push(child.unwrap_or_else(|e| {
            panic!("quillmark: cannot run the C++ compiler `{}`: {}", compiler_name(&compiler), e)
        }));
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
                compiler_name(&compiler)
            );
        }
    }
    let mut archive = build.clone();
    for object in &objects {
        archive.object(object);
    }
    archive.out_dir(out_dir).compile(name);
    let path = out_dir.join(if msvc { format!("{}.lib", name) } else { format!("lib{}.a", name) });
    check_linkable(&path);
    path
}

/// The compiler as the messages name it: the whole `CXX` value when one is
/// set (a wrapper and its words included), else the compiler's path.
fn compiler_name(compiler: &cc::Tool) -> String {
    let target = env::var("TARGET").unwrap_or_default();
    target_variable("CXX", &target).unwrap_or_else(|| compiler.path().display().to_string())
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

/// Stops the build when a member of the archive is link-time-optimisation
/// bitcode rather than machine code (a `-flto` that `-fno-lto` did not
/// override): rustc would otherwise fail later, saying only that it cannot
/// find the crate. LLVM's bitcode begins with `BC\xC0\xDE`; GCC's slim LTO
/// objects are ELF files that hold the `__gnu_lto_slim` symbol.
fn check_linkable(archive: &Path) {
    let bytes = match fs::read(archive) {
        Ok(bytes) => bytes,
        Err(_) => return,
    };
    let bitcode = archive_members(&bytes).into_iter().any(|member| {
        member.starts_with(b"BC\xC0\xDE")
            || (member.starts_with(b"\x7fELF")
                && member.windows(14).any(|window| window == b"__gnu_lto_slim"))
    });
    if bitcode {
        panic!(
            "quillmark: the C++ library {} holds link-time-optimisation bitcode instead of machine \
             code, which a proc-macro cannot link. Remove -flto from CXXFLAGS for this build, or \
             add -ffat-lto-objects.",
            archive.display()
        );
    }
}

/// The contents of each member of an `ar` archive (GNU, BSD or MSVC's
/// `lib.exe` form); nothing for another kind of file.
fn archive_members(bytes: &[u8]) -> Vec<&[u8]> {
    let mut members = Vec::new();
    if !bytes.starts_with(b"!<arch>\n") {
        return members;
    }
    let mut pos = 8;
    // Each member: a 60-byte header (name 16, dates and ids 32, size 10,
    // "`\n"), its contents, and a padding byte to an even offset.
    while pos + 60 <= bytes.len() {
        let header = &bytes[pos..pos + 60];
        let size: usize = match std::str::from_utf8(&header[48..58]) {
            Ok(size) => size.trim().parse().unwrap_or(0),
            Err(_) => break,
        };
        let start = pos + 60;
        let end = start.saturating_add(size).min(bytes.len());
        let mut contents = &bytes[start..end];
        // A BSD long name ("#1/<length>") comes first in the contents.
        if let Some(length) = header[..16].strip_prefix(b"#1/") {
            let length = std::str::from_utf8(length).ok().and_then(|n| n.trim().parse().ok());
            contents = &contents[length.unwrap_or(0).min(contents.len())..];
        }
        members.push(contents);
        pos = end + (end & 1);
    }
    members
}

/// `NAME_<target>`, `NAME_<target with underscores>`, `HOST_NAME` or
/// `TARGET_NAME`, then `NAME`: the first one set, as `cc` reads them.
fn target_variable(name: &str, target: &str) -> Option<String> {
    let host = env::var("HOST").unwrap_or_default();
    let kind = if host == target { "HOST" } else { "TARGET" };
    [
        format!("{}_{}", name, target),
        format!("{}_{}", name, target.replace('-', "_")),
        format!("{}_{}", kind, name),
        name.to_string(),
    ]
    .iter()
    .find_map(|name| env::var(name).ok())
}

/// The C++ runtime that a `-stdlib=` among the compiler's flags chooses
/// (clang's switch between libc++ and libstdc++); the last one counts.
fn runtime_from_flags(compiler: &cc::Tool) -> Option<&'static str> {
    compiler.args().iter().rev().find_map(|arg| match arg.to_str() {
        Some("-stdlib=libc++") => Some("c++"),
        Some("-stdlib=libstdc++") => Some("stdc++"),
        _ => None,
    })
}

/// The C++ runtime the command binary links: `CXXSTDLIB` (empty for none), a
/// `-stdlib=` flag, or the platform's, as `cc` chooses it for the library.
fn cpp_runtime(compiler: &cc::Tool, target: &str) -> Option<String> {
    if let Some(library) = target_variable("CXXSTDLIB", target) {
        return if library.is_empty() { None } else { Some(library) };
    }
    if let Some(library) = runtime_from_flags(compiler) {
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

/// The `.cpp` files directly inside `dir`, each announced to cargo with the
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
