//! Compiles the C++ side of the macro into a static library that the proc-macro
//! crate links.
//!
//! The sources are every `.cpp` directly inside `engine/`, `frontend/` and
//! `frontend/rustc/`: this listing is the one place that names them (the
//! stand-in host in `frontend/testing/` is for the C++ unit tests and stays
//! out). They are compiled as one translation unit that includes them all:
//! `cc` runs the compiler once per file, one after the other, and most of each
//! run goes to the standard headers that every file shares, so the single
//! unit builds about four times faster at -O0 (1.65 s against 7.3 s for 19
//! files with g++ 12) and twice as fast at -O3. The price: two files may not
//! define internal helpers of the same name in the same namespace (anonymous
//! namespaces included), or this build fails where the CMake one does not.
//!
//! Platforms:
//! - Linux and other GNU-like targets: `cc` links libstdc++.
//! - macOS (Apple clang): `cc`'s `cpp(true)` links libc++; nothing to add.
//! - Windows MSVC: `cl.exe` needs `/EHsc` for standard C++ exception handling
//!   (the front end catches `std::bad_alloc` at its entry), `/utf-8` so the
//!   UTF-8 string literals in the sources (the em dash of a bullet) are read
//!   as UTF-8 rather than in the local code page, and `/std:c++17`. The MSVC
//!   runtime is linked by rustc itself.
//!
//! `CXX` and `CXXFLAGS` are honoured by `cc`.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

/// Folders whose top-level `.cpp` files make up the library.
const SOURCE_DIRS: [&str; 4] = ["engine", "platform", "frontend", "frontend/rustc"];

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    println!("cargo:rerun-if-changed=frontend/rustc/build.rs");
    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        for file in files_in(&root.join(dir)) {
            match file.extension().and_then(|e| e.to_str()) {
                Some("cpp") => sources.push(file.clone()),
                Some("hpp") | Some("h") => {}
                _ => continue,
            }
            // Files, not folders: a folder would be scanned recursively and
            // every edit of lib.rs would rebuild the C++. A new source file is
            // noticed as soon as any existing one is touched to use it.
            println!("cargo:rerun-if-changed={}", file.display());
        }
    }
    for header in files_in(&root.join("engine/include/quillmark")) {
        println!("cargo:rerun-if-changed={}", header.display());
    }
    assert!(!sources.is_empty(), "no C++ sources found");

    let mut unity = String::new();
    for source in &sources {
        let relative = source.strip_prefix(&root).expect("source inside the crate");
        let name: Vec<_> = relative.iter().map(|part| part.to_string_lossy()).collect();
        unity.push_str(&format!("#include \"{}\"\n", name.join("/")));
    }
    let unity_path = out_dir.join("quillmark_unity.cpp");
    fs::write(&unity_path, unity).expect("write the unity source");

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .file(&unity_path)
        .include(&root)
        .include(root.join("engine/include"))
        .include(root.join("platform"))
        .include(root.join("frontend"))
        .warnings(true)
        .extra_warnings(true);
    if build.get_compiler().is_like_msvc() {
        build.flag_if_supported("/std:c++17");
        build.flag("/EHsc").flag("/utf-8").flag("/permissive-");
    } else {
        build.flag_if_supported("-std=c++17");
        for flag in [
            "-Wpedantic",
            "-Wshadow",
            "-Wcast-qual",
            "-Wnon-virtual-dtor",
            "-Wold-style-cast",
        ] {
            build.flag(flag);
        }
    }
    build.compile("quillmark_cpp");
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
