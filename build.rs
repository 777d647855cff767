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
//! Every crate that uses the macro compiles this script, so it is kept short
//! and plain: loops rather than iterator adapters and closures, strings
//! rather than paths where a path is only printed, and few generic calls,
//! since each generic instance is code for rustc to generate.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Stdio;

/// The variables that choose the compiler, its flags, the runtime and the
/// archiver; `cc` also reads each with a `_<target>` suffix or a `HOST_` or
/// `TARGET_` prefix.
const COMPILER_VARIABLES: [&str; 4] = ["CXX", "CXXFLAGS", "CXXSTDLIB", "AR"];

/// A source to compile: its path from the crate root, with `/`, and how much
/// it weighs in the choice of units.
struct Source {
    path: String,
    weight: u64,
}

fn main() {
    let root = env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR");
    let out_dir = env::var_os("OUT_DIR").expect("OUT_DIR");
    let target = env::var("TARGET").expect("TARGET");
    let (root, out_dir) = (Path::new(&root), Path::new(&out_dir));
    let cli = env::var_os("CARGO_FEATURE_CLI").is_some();

    // What cargo watches: the sources and headers, and the variables above
    // in every form that `cc` reads.
    let mut out = String::from("cargo:rerun-if-changed=build.rs\n");
    out.push_str("cargo:rerun-if-changed=cmake/warning_flags.txt\n");
    watch_variables(&mut out, &target);
    let mut macro_sources = Vec::new();
    for dir in
        ["base/include/quillmark", "engine/include/quillmark", "engine", "platform", "frontend"]
    {
        list_sources(root, dir, &mut out, &mut macro_sources);
    }
    let mut command_sources = Vec::new();
    if cli {
        list_sources(root, "cli", &mut out, &mut command_sources);
    }
    print!("{}", out);

    let build = configure(root);
    let compiler = build.get_compiler();
    let msvc = compiler.is_like_msvc();
    let stdlib = target_variable("CXXSTDLIB", &target);
    let flag_runtime = runtime_from_flags(&compiler);
    let name = compiler_name(&compiler, &target);
    let units = unit_count();

    // cc archives the library and tells cargo to link it and the C++ runtime:
    // the one a `-stdlib=` flag picks, when no `CXXSTDLIB` names one.
    let link_runtime = if stdlib.is_none() { flag_runtime } else { None };
    let objects =
        compile_units(&compiler, &name, out_dir, "quillmark_cpp", "", &macro_sources, units);
    let library = archive(out_dir, "quillmark_cpp", &objects, true, link_runtime, msvc);
    if !cli {
        return;
    }
    // The command's sources are linked into the binary only, before the
    // macro's library, which holds the engine and the file reading.
    let mut prelude = String::from("#define QUILLMARK_VERSION \"");
    prelude.push_str(env!("CARGO_PKG_VERSION"));
    prelude.push_str("\"\n");
    let objects = compile_units(
        &compiler,
        &name,
        out_dir,
        "quillmark_command",
        &prelude,
        &command_sources,
        units,
    );
    let command = archive(out_dir, "quillmark_command", &objects, false, None, msvc);
    let runtime = runtime(stdlib, flag_runtime, &target);
    let mut out = String::new();
    link_command(&mut out, &command, &library, &runtime, &target);
    print!("{}", out);
}

/// Tells cargo to run the script again when one of `COMPILER_VARIABLES`
/// changes, in every form that `cc` reads.
fn watch_variables(out: &mut String, target: &str) {
    let underscored = target.replace('-', "_");
    for variable in COMPILER_VARIABLES {
        for form in
            [variable.to_string(), suffixed(variable, target), suffixed(variable, &underscored)]
        {
            line(out, "rerun-if-env-changed=", &form);
        }
        line(out, "rerun-if-env-changed=HOST_", variable);
        line(out, "rerun-if-env-changed=TARGET_", variable);
    }
    out.push_str("cargo:rerun-if-env-changed=CRATE_CC_NO_DEFAULTS\n");
    out.push_str("cargo:rerun-if-env-changed=RUSTC_WRAPPER\n");
}

/// The compiler as `cc` chooses it, with the include folders and the flags
/// this script adds.
fn configure(root: &Path) -> cc::Build {
    let mut build = cc::Build::new();
    build.cpp(true);
    for dir in ["", "base/include", "engine/include", "platform", "frontend"] {
        build.include(root.join(dir));
    }
    if build.get_compiler().is_like_msvc() {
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
    build
}

/// The compiler as the messages call it: the whole `CXX` value when one is
/// set, a wrapper and its words included.
fn compiler_name(compiler: &cc::Tool, target: &str) -> String {
    match target_variable("CXX", target) {
        Some(cxx) => cxx,
        None => compiler.path().display().to_string(),
    }
}

/// How many translation units to compile at once: the jobs that cargo
/// gives this script, from one to eight.
fn unit_count() -> usize {
    let units = match env::var("NUM_JOBS") {
        Ok(n) => n.parse().unwrap_or(1),
        Err(_) => 1,
    };
    units.clamp(1, 8)
}

/// The C++ runtime that the command links: `CXXSTDLIB` (empty for none), a
/// `-stdlib=` flag, or the platform's, as `cc` chooses it for the library.
fn runtime(stdlib: Option<String>, from_flags: Option<&str>, target: &str) -> String {
    if let Some(library) = stdlib {
        return library;
    }
    if let Some(library) = from_flags {
        return library.to_string();
    }
    if target.contains("msvc") {
        String::new()
    } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        "c++".to_string()
    } else if target.contains("android") {
        "c++_shared".to_string()
    } else {
        "stdc++".to_string()
    }
}

/// Tells cargo to link the binaries with the command's archive, then the
/// macro's library, then the C++ runtime (none when `runtime` is empty).
fn link_command(out: &mut String, command: &str, library: &str, runtime: &str, target: &str) {
    line(out, "rustc-link-arg-bins=", command);
    line(out, "rustc-link-arg-bins=", library);
    if target.ends_with("-windows-gnu") {
        link_mingw_runtime(out, runtime);
    } else if !runtime.is_empty() {
        line(out, "rustc-link-arg-bins=-l", runtime);
    }
}

/// MinGW's link lines. The arguments given here come after rustc's own
/// libraries (msvcrt, mingwex, kernel32, advapi32), so those that the
/// archives call are named again after them. The C++ runtime, with the parts
/// of libgcc it needs and winpthreads, which it calls in the POSIX-threads
/// variant of MinGW, is linked statically: the installed command runs
/// without libstdc++-6.dll or libwinpthread-1.dll beside it.
fn link_mingw_runtime(out: &mut String, runtime: &str) {
    out.push_str("cargo:rustc-link-arg-bins=-Wl,-Bstatic\n");
    if !runtime.is_empty() {
        line(out, "rustc-link-arg-bins=-l", runtime);
    }
    for library in ["gcc_eh", "gcc", "winpthread"] {
        line(out, "rustc-link-arg-bins=-l", library);
    }
    out.push_str("cargo:rustc-link-arg-bins=-Wl,-Bdynamic\n");
    for library in ["mingwex", "msvcrt", "kernel32", "advapi32"] {
        line(out, "rustc-link-arg-bins=-l", library);
    }
}

/// Appends the instruction `cargo:KEYVALUE` to `out`.
fn line(out: &mut String, key: &str, value: &str) {
    out.push_str("cargo:");
    out.push_str(key);
    out.push_str(value);
    out.push('\n');
}

/// `NAME_SUFFIX`.
fn suffixed(name: &str, suffix: &str) -> String {
    let mut text = String::from(name);
    text.push('_');
    text.push_str(suffix);
    text
}

/// Compiles `sources` as up to `units` translation units at once, each
/// beginning with `prelude`, and returns the objects. `name` is the compiler
/// as the messages call it.
fn compile_units(
    compiler: &cc::Tool,
    name: &str,
    out_dir: &Path,
    library: &str,
    prelude: &str,
    sources: &[Source],
    units: usize,
) -> Vec<PathBuf> {
    let msvc = compiler.is_like_msvc();
    let owners = shares(sources, units);
    let mut running = Vec::new();
    let mut objects = Vec::new();
    for unit in 0..units {
        let mut text = String::from(prelude);
        for i in 0..sources.len() {
            if owners[i] == unit {
                text.push_str("#include \"");
                text.push_str(&sources[i].path);
                text.push_str("\"\n");
            }
        }
        if text.len() == prelude.len() {
            continue;
        }
        let stem = format!("{}_{}", library, unit);
        let source = out_dir.join(format!("{}.cpp", stem));
        let object = out_dir.join(format!("{}.{}", stem, if msvc { "obj" } else { "o" }));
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
            Err(e) => panic!("quillmark: cannot run the C++ compiler `{}`: {}", name, e),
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
                name
            );
        }
    }
    objects
}

/// Has `cc` archive `objects` as `name`, checks the archive and returns its
/// path. For the macro's library (`link`), cc also tells cargo to link it
/// and the C++ runtime: `runtime` when given, else the one that
/// `CXXSTDLIB` or the target chooses.
fn archive(
    out_dir: &Path,
    name: &str,
    objects: &[PathBuf],
    link: bool,
    runtime: Option<&str>,
    msvc: bool,
) -> String {
    let mut archive = cc::Build::new();
    archive.cpp(true).cargo_metadata(link);
    if runtime.is_some() {
        archive.cpp_link_stdlib(runtime);
    }
    for object in objects {
        archive.object(object);
    }
    archive.out_dir(out_dir).compile(name);
    let file = if msvc { format!("{}.lib", name) } else { format!("lib{}.a", name) };
    let path = out_dir.join(file);
    if let Ok(bytes) = fs::read(&path) {
        if holds_bitcode(&bytes) {
            panic!(
                "quillmark: the C++ library {} holds link-time-optimisation bitcode instead of \
                 machine code, which a proc-macro cannot link. Remove -flto from CXXFLAGS for this \
                 build, or add -ffat-lto-objects.",
                path.display()
            );
        }
    }
    path.display().to_string()
}

/// The unit of each source: the heaviest source not yet placed goes to the
/// unit with the least weight so far, so that the units take about the same
/// time.
fn shares(sources: &[Source], units: usize) -> Vec<usize> {
    let mut owner = vec![usize::MAX; sources.len()];
    let mut totals = vec![0u64; units];
    for _ in 0..sources.len() {
        let mut heaviest = usize::MAX;
        for i in 0..sources.len() {
            if owner[i] == usize::MAX
                && (heaviest == usize::MAX || sources[i].weight > sources[heaviest].weight)
            {
                heaviest = i;
            }
        }
        let mut lightest = 0;
        for unit in 1..units {
            if totals[unit] < totals[lightest] {
                lightest = unit;
            }
        }
        owner[heaviest] = lightest;
        totals[lightest] += sources[heaviest].weight;
    }
    owner
}

/// Whether a member of the `ar` archive (GNU, BSD or `lib.exe` form) is
/// link-time-optimisation bitcode rather than machine code (a `-flto` that
/// `-fno-lto` did not override), which rustc would otherwise report only as
/// a crate it cannot find. LLVM's bitcode begins with `BC\xC0\xDE`; GCC's
/// slim LTO objects are ELF files that hold the `__gnu_lto_slim` symbol.
fn holds_bitcode(bytes: &[u8]) -> bool {
    if !bytes.starts_with(b"!<arch>\n") {
        return false;
    }
    // Each member: a 60-byte header (name 16, dates and ids 32, size 10,
    // "`\n"), its contents, and a padding byte to an even offset.
    let mut pos = 8;
    while pos + 60 <= bytes.len() {
        let header = &bytes[pos..pos + 60];
        let start = pos + 60;
        let end = start.saturating_add(decimal(&header[48..58])).min(bytes.len());
        let mut member = &bytes[start..end];
        // A BSD long name ("#1/<length>") comes first in the contents.
        if header.starts_with(b"#1/") {
            member = &member[decimal(&header[3..16]).min(member.len())..];
        }
        if member.starts_with(b"BC\xC0\xDE") {
            return true;
        }
        if member.starts_with(b"\x7fELF") {
            let needle = b"__gnu_lto_slim";
            let mut i = 0;
            while i + needle.len() <= member.len() {
                if &member[i..i + needle.len()] == needle {
                    return true;
                }
                i += 1;
            }
        }
        pos = end + (end & 1);
    }
    false
}

/// The number that the digits at the start of `field` spell (after spaces
/// are skipped, up to the first other byte); 0 when there are none.
fn decimal(field: &[u8]) -> usize {
    let mut value: usize = 0;
    for &byte in field {
        if byte.is_ascii_digit() {
            value = value.saturating_mul(10).saturating_add(usize::from(byte - b'0'));
        } else if byte != b' ' || value != 0 {
            break;
        }
    }
    value
}

/// `NAME_<target>`, `NAME_<target with underscores>`, `HOST_NAME` or
/// `TARGET_NAME`, then `NAME`: the first one set, as `cc` reads them.
fn target_variable(name: &str, target: &str) -> Option<String> {
    let host = env::var("HOST").unwrap_or_default();
    let kind = if host == target { "HOST_" } else { "TARGET_" };
    let names = [
        suffixed(name, target),
        suffixed(name, &target.replace('-', "_")),
        kind.to_string() + name,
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

/// Adds the `.cpp` files directly inside `dir` to `sources` (but `main.cpp`,
/// the CMake-built program's entry), sorted so that the build is
/// reproducible, and tells cargo to watch them and the headers beside them.
/// An engine source weighs four times its bytes, the others their bytes:
/// the engine's instantiate its containers for its many types, and take
/// three to ten times as long per byte as the others, whose cost is mostly
/// the standard headers that every unit pays once.
fn list_sources(root: &Path, dir: &str, out: &mut String, sources: &mut Vec<Source>) {
    let entries = match fs::read_dir(root.join(dir)) {
        Ok(entries) => entries,
        Err(e) => panic!("read {}: {}", dir, e),
    };
    let first = sources.len();
    for entry in entries {
        let entry = entry.expect("read a directory entry");
        let file = match entry.file_name().into_string() {
            Ok(file) => file,
            Err(_) => continue,
        };
        let cpp = file.ends_with(".cpp");
        if !cpp && !file.ends_with(".hpp") && !file.ends_with(".h") {
            continue;
        }
        let mut path = String::from(dir);
        path.push('/');
        path.push_str(&file);
        // Files, not folders: a folder would be scanned recursively and every
        // edit of lib.rs would rebuild the C++. A new source file is noticed as
        // soon as any existing one is touched to use it.
        line(out, "rerun-if-changed=", &path);
        if cpp && file != "main.cpp" {
            let bytes = match entry.metadata() {
                Ok(metadata) => metadata.len(),
                Err(_) => 0,
            };
            let weight = if dir == "engine" { bytes * 4 } else { bytes };
            sources.push(Source { path, weight });
        }
    }
    // An insertion sort: the lists hold a few dozen names, and std's sort is
    // a large generic for rustc to compile.
    for i in first + 1..sources.len() {
        let mut j = i;
        while j > first && sources[j].path < sources[j - 1].path {
            sources.swap(j, j - 1);
            j -= 1;
        }
    }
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
