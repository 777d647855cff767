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
//! to eight): a unit pays for the standard headers once, and the units run
//! on the cores that cargo gives this script. With one job, every source is
//! in one unit.
//!
//! The script is written with plain loops rather than iterator adapters and
//! closures: every crate that uses the macro compiles it, and each generic
//! instance is code for rustc to generate.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Stdio;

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
    let underscored = target.replace('-', "_");
    for variable in COMPILER_VARIABLES {
        println!("cargo:rerun-if-env-changed={}", variable);
        println!("cargo:rerun-if-env-changed={}_{}", variable, target);
        println!("cargo:rerun-if-env-changed={}_{}", variable, underscored);
        println!("cargo:rerun-if-env-changed=HOST_{}", variable);
        println!("cargo:rerun-if-env-changed=TARGET_{}", variable);
    }
    println!("cargo:rerun-if-env-changed=CRATE_CC_NO_DEFAULTS");
    println!("cargo:rerun-if-env-changed=RUSTC_WRAPPER");
    for folder in ["base/include/quillmark", "engine/include/quillmark"] {
        for header in files_in(&root.join(folder)) {
            println!("cargo:rerun-if-changed={}", header.display());
        }
    }

    let mut build = cc::Build::new();
    build.cpp(true);
    for dir in ["", "base/include", "engine/include", "platform", "frontend"] {
        build.include(root.join(dir));
    }
    let compiler = build.get_compiler();
    if compiler.is_like_msvc() {
        build.flag("/std:c++17").flag("/EHsc").flag("/utf-8").flag("/permissive-");
    } else {
        let warnings = match fs::read_to_string(root.join("cmake/warning_flags.txt")) {
            Ok(text) => text,
            Err(e) => panic!("read cmake/warning_flags.txt: {}", e),
        };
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
    let jobs = match env::var("NUM_JOBS") {
        Ok(n) => n.parse().unwrap_or(1),
        Err(_) => 1,
    };
    let units = jobs.clamp(1, 8);

    let mut macro_sources = Vec::new();
    for dir in MACRO_DIRS {
        macro_sources.append(&mut sources_in(&root.join(dir)));
    }
    // cc archives the library and tells cargo to link it and the C++ runtime.
    let library =
        compile_library(&build, &root, &out_dir, "quillmark_cpp", "", &macro_sources, units);

    if env::var_os("CARGO_FEATURE_CLI").is_some() {
        // The command's sources are linked into the binary only, before the
        // macro's library, which holds the engine and the file reading.
        let mut command_sources = sources_in(&root.join(COMMAND_DIR));
        command_sources.retain(is_not_main);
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
        let runtime = cpp_runtime(&compiler, &target);
        if target.ends_with("-windows-gnu") {
            link_mingw_runtime(runtime.as_deref());
        } else if let Some(runtime) = runtime {
            println!("cargo:rustc-link-arg-bins=-l{}", runtime);
        }
    }
}

/// What the command's archives need with MinGW. The arguments given here come
/// after rustc's own libraries (msvcrt, mingwex, kernel32, advapi32), so those
/// that the archives call are named again after them. The C++ runtime, with the parts
/// of libgcc it needs and winpthreads, which it calls in the POSIX-threads
/// variant of MinGW, is linked statically: the installed command runs without
/// libstdc++-6.dll or libwinpthread-1.dll beside it.
fn link_mingw_runtime(runtime: Option<&str>) {
    println!("cargo:rustc-link-arg-bins=-Wl,-Bstatic");
    if let Some(runtime) = runtime {
        println!("cargo:rustc-link-arg-bins=-l{}", runtime);
    }
    for library in ["gcc_eh", "gcc", "winpthread"] {
        println!("cargo:rustc-link-arg-bins=-l{}", library);
    }
    println!("cargo:rustc-link-arg-bins=-Wl,-Bdynamic");
    for library in ["mingwex", "msvcrt", "kernel32", "advapi32"] {
        println!("cargo:rustc-link-arg-bins=-l{}", library);
    }
}

/// Whether `file` is other than `main.cpp`, the CMake-built program's entry.
fn is_not_main(file: &PathBuf) -> bool {
    !file.ends_with("main.cpp")
}

/// Compiles `sources` as up to `units` translation units at once, each
/// starting with `prelude`, and has `cc` archive them as `name`. Returns the
/// archive's path.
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
    let share = shares(sources, units);
    let mut running = Vec::new();
    let mut objects = Vec::new();
    for unit in 0..units {
        let mut text = String::from(prelude);
        for (source, &owner) in sources.iter().zip(&share) {
            if owner != unit {
                continue;
            }
            let relative = source.strip_prefix(root).expect("source inside the crate");
            text.push_str("#include \"");
            for (i, part) in relative.iter().enumerate() {
                if i > 0 {
                    text.push('/');
                }
                text.push_str(&part.to_string_lossy());
            }
            text.push_str("\"\n");
        }
        if text.len() == prelude.len() {
            continue;
        }
        let source = out_dir.join(format!("{}_{}.cpp", name, unit));
        let object = out_dir.join(format!("{}_{}.{}", name, unit, if msvc { "obj" } else { "o" }));
        write_if_changed(&source, &text);
        let mut command = compiler.to_command();
        if msvc {
            command.arg("/c").arg(&source).arg(format!("/Fo{}", object.display()));
        } else {
            command.arg("-c").arg(&source).arg("-o").arg(&object);
        }
        command.stdout(Stdio::piped()).stderr(Stdio::piped());
        match command.spawn() {
            Ok(child) => running.push(child),
            Err(e) => panic!(
                "quillmark: cannot run the C++ compiler `{}`: {}",
                compiler_name(&compiler),
                e
            ),
        }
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
    match target_variable("CXX", &target) {
        Some(cxx) => cxx,
        None => compiler.path().display().to_string(),
    }
}

/// The unit of each source: the largest source not yet placed goes to the
/// unit with the fewest bytes so far, so that the units come out about the
/// same size.
fn shares(sources: &[PathBuf], units: usize) -> Vec<usize> {
    let mut sizes = Vec::new();
    for source in sources {
        sizes.push(fs::metadata(source).map(|m| m.len()).unwrap_or(0));
    }
    let mut owner = vec![usize::MAX; sources.len()];
    let mut totals = vec![0u64; units];
    for _ in 0..sources.len() {
        let mut largest = usize::MAX;
        for i in 0..sources.len() {
            if owner[i] == usize::MAX && (largest == usize::MAX || sizes[i] > sizes[largest]) {
                largest = i;
            }
        }
        let mut lightest = 0;
        for unit in 1..units {
            if totals[unit] < totals[lightest] {
                lightest = unit;
            }
        }
        owner[largest] = lightest;
        totals[lightest] += sizes[largest];
    }
    owner
}

/// Stops the build when a member of the archive is link-time-optimisation
/// bitcode rather than machine code (a `-flto` that `-fno-lto` did not
/// override): rustc would otherwise fail later, saying only that it cannot
/// find the crate.
fn check_linkable(archive: &Path) {
    let bytes = match fs::read(archive) {
        Ok(bytes) => bytes,
        Err(_) => return,
    };
    if holds_bitcode(&bytes) {
        panic!(
            "quillmark: the C++ library {} holds link-time-optimisation bitcode instead of machine \
             code, which a proc-macro cannot link. Remove -flto from CXXFLAGS for this build, or \
             add -ffat-lto-objects.",
            archive.display()
        );
    }
}

/// Whether a member of the `ar` archive (GNU, BSD or `lib.exe` form) is
/// bitcode: LLVM's begins with `BC\xC0\xDE`, and GCC's slim LTO objects are
/// ELF files that hold the `__gnu_lto_slim` symbol.
fn holds_bitcode(bytes: &[u8]) -> bool {
    if !bytes.starts_with(b"!<arch>\n") {
        return false;
    }
    // Each member: a 60-byte header (name 16, dates and ids 32, size 10,
    // "`\n"), its contents, and a padding byte to an even offset.
    let mut pos = 8;
    while pos + 60 <= bytes.len() {
        let header = &bytes[pos..pos + 60];
        let size = match std::str::from_utf8(&header[48..58]) {
            Ok(size) => size.trim().parse().unwrap_or(0),
            Err(_) => return false,
        };
        let start = pos + 60;
        let end = start.saturating_add(size).min(bytes.len());
        let mut member = &bytes[start..end];
        // A BSD long name ("#1/<length>") comes first in the contents.
        if let Some(length) = header[..16].strip_prefix(b"#1/") {
            let length = match std::str::from_utf8(length) {
                Ok(n) => n.trim().parse().unwrap_or(0),
                Err(_) => 0,
            };
            member = &member[length.min(member.len())..];
        }
        if member.starts_with(b"BC\xC0\xDE")
            || (member.starts_with(b"\x7fELF") && contains(member, b"__gnu_lto_slim"))
        {
            return true;
        }
        pos = end + (end & 1);
    }
    false
}

fn contains(haystack: &[u8], needle: &[u8]) -> bool {
    let mut i = 0;
    while i + needle.len() <= haystack.len() {
        if &haystack[i..i + needle.len()] == needle {
            return true;
        }
        i += 1;
    }
    false
}

/// `NAME_<target>`, `NAME_<target with underscores>`, `HOST_NAME` or
/// `TARGET_NAME`, then `NAME`: the first one set, as `cc` reads them.
fn target_variable(name: &str, target: &str) -> Option<String> {
    let kind = if env::var("HOST").ok().as_deref() == Some(target) { "HOST" } else { "TARGET" };
    let names = [
        format!("{}_{}", name, target),
        format!("{}_{}", name, target.replace('-', "_")),
        format!("{}_{}", kind, name),
        name.to_string(),
    ];
    for name in names {
        if let Ok(value) = env::var(name) {
            return Some(value);
        }
    }
    None
}

/// The C++ runtime that a `-stdlib=` among the compiler's flags chooses
/// (clang's switch between libc++ and libstdc++); the last one counts.
fn runtime_from_flags(compiler: &cc::Tool) -> Option<&'static str> {
    let mut runtime = None;
    for arg in compiler.args() {
        if arg == "-stdlib=libc++" {
            runtime = Some("c++");
        } else if arg == "-stdlib=libstdc++" {
            runtime = Some("stdc++");
        }
    }
    runtime
}

/// The C++ runtime the command binary links: `CXXSTDLIB` (empty for none), a
/// `-stdlib=` flag, or the platform's, as `cc` chooses it for the library.
fn cpp_runtime(compiler: &cc::Tool, target: &str) -> Option<String> {
    if let Some(library) = target_variable("CXXSTDLIB", target) {
        return if library.is_empty() { None } else { Some(library) };
    }
    let library = match runtime_from_flags(compiler) {
        Some(library) => library,
        None if target.contains("msvc") => return None,
        None if target.contains("apple") || target.contains("freebsd") => "c++",
        None if target.contains("openbsd") => "c++",
        None if target.contains("android") => "c++_shared",
        None => "stdc++",
    };
    Some(library.to_string())
}

/// The `.cpp` files directly inside `dir`, each announced to cargo with the
/// headers beside them.
fn sources_in(dir: &Path) -> Vec<PathBuf> {
    let mut sources = Vec::new();
    for file in files_in(dir) {
        let extension = file.extension().and_then(|e| e.to_str()).unwrap_or("");
        if extension != "cpp" && extension != "hpp" && extension != "h" {
            continue;
        }
        // Files, not folders: a folder would be scanned recursively and every
        // edit of lib.rs would rebuild the C++. A new source file is noticed as
        // soon as any existing one is touched to use it.
        println!("cargo:rerun-if-changed={}", file.display());
        if extension == "cpp" {
            sources.push(file);
        }
    }
    sources
}

/// Writes a generated file only when its content changes, so that its time
/// stays put otherwise.
fn write_if_changed(path: &Path, content: &str) {
    if let Ok(old) = fs::read_to_string(path) {
        if old == content {
            return;
        }
    }
    if let Err(e) = fs::write(path, content) {
        panic!("write {}: {}", path.display(), e);
    }
}

/// The files directly inside `dir`, sorted so the build is reproducible.
fn files_in(dir: &Path) -> Vec<PathBuf> {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => panic!("read {}: {}", dir.display(), e),
    };
    let mut files = Vec::new();
    for entry in entries {
        let path = entry.expect("read a directory entry").path();
        if path.is_file() {
            files.push(path);
        }
    }
    // An insertion sort: the lists hold a few dozen names, and std's sort is
    // a large generic for rustc to compile.
    for i in 1..files.len() {
        let mut j = i;
        while j > 0 && files[j] < files[j - 1] {
            files.swap(j, j - 1);
            j -= 1;
        }
    }
    files
}
