//! The C++ toolchain found by the `cc` crate: on Windows hosts, where it
//! finds MSVC's `cl.exe` and `lib.exe` without a developer prompt (or MinGW's
//! g++), and on any host built with `--cfg quillmark_cc` in `RUSTFLAGS`, for
//! its cross-compiler discovery. `CXX`, `CXX_<target>`, `CXXFLAGS` and `AR`
//! are honoured as `cc` honours them.

use std::ffi::OsString;
use std::path::{Path, PathBuf};
use std::process::Command;

pub struct Toolchain {
    build: cc::Build,
    tool: cc::Tool,
}

impl Toolchain {
    /// The compiler and flags for the target cargo builds for: `includes`,
    /// then `flags` for g++-like compilers, or MSVC's own.
    pub fn new(includes: &[PathBuf], flags: &[String], _target: &str) -> Toolchain {
        let mut build = cc::Build::new();
        build.cpp(true).cargo_metadata(false);
        for dir in includes {
            build.include(dir);
        }
        if build.get_compiler().is_like_msvc() {
            // /EHsc: standard C++ exceptions (the entries catch
            // std::bad_alloc); /utf-8: the sources' UTF-8 literals.
            build.flag("/std:c++17").flag("/EHsc").flag("/utf-8").flag("/permissive-");
        } else {
            for flag in flags {
                build.flag(flag);
            }
        }
        let tool = build.get_compiler();
        Toolchain { build, tool }
    }

    /// The compiler as the messages name it.
    pub fn name(&self) -> String {
        self.tool.path().display().to_string()
    }

    pub fn is_msvc(&self) -> bool {
        self.tool.is_like_msvc()
    }

    /// The compiler's flags, `CXXFLAGS` among them.
    pub fn flags(&self) -> &[OsString] {
        self.tool.args()
    }

    /// The command that compiles `unit` into `object`.
    pub fn compile_command(&self, unit: &Path, object: &Path) -> Command {
        let mut command = self.tool.to_command();
        if self.is_msvc() {
            command.arg("/c").arg(unit).arg(format!("/Fo{}", object.display()));
        } else {
            command.arg("-c").arg(unit).arg("-o").arg(object);
        }
        command
    }

    /// Archives `objects` as `name` in `out_dir` with `lib.exe` or `ar`.
    pub fn archive(&self, name: &str, objects: &[PathBuf], out_dir: &Path) -> PathBuf {
        let mut archive = self.build.clone();
        for object in objects {
            archive.object(object);
        }
        archive.out_dir(out_dir).compile(name);
        out_dir.join(if self.is_msvc() {
            format!("{}.lib", name)
        } else {
            format!("lib{}.a", name)
        })
    }
}
